#include "util/CheckedStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cstring>
#include <optional>

namespace zv {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'C', 'H', 'E', 'C', 'K', 'D'};
constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;

// The note as it lies in its file. A torn or foreign file never equals the
// note expected, byte for byte, so it needs no checksum of its own.
struct Stamp {
    char magic[8];
    std::uint32_t format;
    std::uint32_t byteOrder;
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t size;
    std::int64_t modified;
    std::int64_t changed;
    std::uint64_t checksum;
};
static_assert(sizeof(Stamp) == 64, "no padding, whose bytes would not be compared");

Stamp stampOf(const FileVersion& file, std::uint64_t checksum) {
    Stamp stamp{};
    std::memcpy(stamp.magic, kMagic, sizeof kMagic);
    stamp.format = kFormat;
    stamp.byteOrder = kByteOrder;
    stamp.device = std::uint64_t(file.id.device);
    stamp.inode = std::uint64_t(file.id.inode);
    stamp.size = file.size;
    stamp.modified = file.modified;
    stamp.changed = file.changed;
    stamp.checksum = checksum;
    return stamp;
}

struct WrittenStamp {
    Stamp stamp;
    std::int64_t written;  // its file's modification time, in nanoseconds
};

std::optional<WrittenStamp> readStamp(const QString& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    WrittenStamp read{};
    const bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       info.st_size == sizeof(Stamp) &&
                       ::pread(fd, &read.stamp, sizeof(Stamp), 0) == ssize_t(sizeof(Stamp));
    ::close(fd);
    if (!whole)
        return std::nullopt;
    read.written = fileVersionOf(info).modified;
    return read;
}

}  // namespace

QString checkedStampPathOf(const QString& path) {
    return path + QStringLiteral(".checked");
}

bool checkedStampVouchesFor(const QString& stampPath, const FileVersion& file,
                            std::uint64_t checksum) {
    const auto read = readStamp(stampPath);
    if (!read)
        return false;
    const Stamp expected = stampOf(file, checksum);
    return std::memcmp(&read->stamp, &expected, sizeof expected) == 0 &&
           file.changed < read->written && file.modified < read->written;
}

void recordCheckedStamp(const QString& stampPath, const FileVersion& file, std::uint64_t checksum) {
    const Stamp stamp = stampOf(file, checksum);
    try {
        writeFileAtomically(stampPath,
                            QByteArrayView(reinterpret_cast<const char*>(&stamp), sizeof stamp),
                            Flush::Later);
    } catch (const FileError&) {
        // Only slower: the next reader checks the file whole.
    }
}

void removeCheckedStamp(const QString& stampPath) {
    ::unlink(QFile::encodeName(stampPath).constData());
}

}  // namespace zv
