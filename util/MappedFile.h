#pragma once

#include <QString>
#include <cstddef>
#include <span>

namespace zv {

// A regular file's bytes, mapped read-only and shared for as long as this
// lives. The pages are the page cache's own, one copy for every process that
// maps the file, and only the ones used are ever read from the disk.
//
// The file must not be shortened while it is mapped: a read past its new end
// would stop the process. Map only files the program owns, written once and
// replaced by a rename, never written in place: a mapping then goes on
// showing the file it was made of, whatever is renamed over its name.
class MappedFile {
public:
    // Whether the pages are read in at once, for a file that is read whole
    // right away (as by a checksum): one call then, instead of a fault of
    // the page at each first touch.
    enum class Preload { No, Yes };

    // Throws FileError when the file cannot be opened or mapped, or is not a
    // regular file (a FIFO is never waited on).
    explicit MappedFile(const QString& path, Preload preload = Preload::No);
    // The first `size` bytes of the regular file open as `fd`, which the
    // caller has looked at and still owns: the mapping outlives it. `path`
    // names it in messages. Throws FileError.
    MappedFile(int fd, const QString& path, std::size_t size, Preload preload);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }
    const QString& path() const { return path_; }

private:
    void map(int fd, std::size_t size, Preload preload);
    void unmap();

    QString path_;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zv
