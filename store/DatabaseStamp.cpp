#include "store/DatabaseStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

namespace zv::store {

namespace {

// The database header is 100 bytes; the write-ahead log's is 32.
constexpr std::size_t kDatabaseHeader = 100;
constexpr std::size_t kLogHeader = 32;

std::uint64_t nanoseconds(const timespec& time) {
    return std::uint64_t(time.tv_sec) * 1'000'000'000u + std::uint64_t(time.tv_nsec);
}

std::uint64_t bigEndian32(const unsigned char* bytes) {
    return std::uint64_t(bytes[0]) << 24 | std::uint64_t(bytes[1]) << 16 |
           std::uint64_t(bytes[2]) << 8 | std::uint64_t(bytes[3]);
}

// The status and first bytes of a file, read through one descriptor so that
// both belong to the same file. False when it cannot be read whole.
template <std::size_t N>
bool readHead(const QByteArray& path, struct stat& info, std::array<unsigned char, N>& head) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::pread(fd, head.data(), N, 0) == ssize_t(N);
    ::close(fd);
    return read;
}

}  // namespace

std::optional<DatabaseStamp> stampOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    std::array<unsigned char, kDatabaseHeader> header{};
    if (!readHead(name, info, header))
        return std::nullopt;
    DatabaseStamp stamp;
    auto& v = stamp.values;
    v[0] = std::uint64_t(info.st_dev);
    v[1] = std::uint64_t(info.st_ino);
    v[2] = std::uint64_t(info.st_size);
    v[3] = nanoseconds(info.st_mtim);
    v[4] = nanoseconds(info.st_ctim);
    v[5] = bigEndian32(&header[24]) << 32 | bigEndian32(&header[40]);  // change counter, cookie
    v[6] = bigEndian32(&header[28]) << 32 | bigEndian32(&header[96]);  // pages, writer version

    // A log of no frames holds nothing for the file; one of any frames may
    // hold committed changes that the file itself does not show yet.
    struct stat log {};
    std::array<unsigned char, kLogHeader> logHeader{};
    if (readHead(name + "-wal", log, logHeader) && std::size_t(log.st_size) > kLogHeader) {
        v[7] = std::uint64_t(log.st_ino);
        v[8] = std::uint64_t(log.st_size);
        v[9] = nanoseconds(log.st_mtim);
        v[10] =
            bigEndian32(&logHeader[12]) << 32 | bigEndian32(&logHeader[16]);  // sequence, salt 1
        v[11] =
            bigEndian32(&logHeader[20]) << 32 | bigEndian32(&logHeader[24]);  // salt 2, checksum
    }
    return stamp;
}

}  // namespace zv::store
