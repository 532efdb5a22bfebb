#include "util/MappedFile.h"

#include "util/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <utility>

namespace zv {

namespace {

FileError failure(const QString& path, const QString& what, int error) {
    return {FileError::Kind::System, path,
            QStringLiteral("%1（%2）。").arg(what, systemErrorText(error)), error};
}

// Closes a descriptor when it goes out of scope: the mapping outlives it.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

}  // namespace

MappedFile::MappedFile(const QString& path, Preload preload) : path_(path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure(path, QStringLiteral("无法打开"), errno);
    const Descriptor file{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw failure(path, QStringLiteral("无法读取"), errno);
    if (S_ISDIR(info.st_mode))
        throw failure(path, QStringLiteral("无法读取"), EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileError(FileError::Kind::System, path,
                        QStringLiteral("不是普通文件（而是管道、设备或套接字），没有读取。"));
    map(fd, std::size_t(info.st_size), preload);
}

MappedFile::MappedFile(int fd, const QString& path, std::size_t size, Preload preload)
    : path_(path) {
    map(fd, size, preload);
}

// Shared: nothing is written through the mapping, so each of its pages is
// the page cache's own in every process, and no private copy of one is
// ever made.
void MappedFile::map(int fd, std::size_t size, Preload preload) {
    // An empty file cannot be mapped, and has nothing to map.
    if (size == 0)
        return;
    const int flags = MAP_SHARED | (preload == Preload::Yes ? MAP_POPULATE : 0);
    void* data = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (data == MAP_FAILED)
        throw failure(path_, QStringLiteral("无法读取"), errno);
    data_ = static_cast<const std::byte*>(data);
    size_ = size;
}

MappedFile::~MappedFile() {
    unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : path_(std::move(other.path_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        path_ = std::move(other.path_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedFile::unmap() {
    if (data_)
        ::munmap(const_cast<std::byte*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace zv
