#pragma once

#include <QString>
#include <cstddef>
#include <span>

namespace zv {

// A regular file's bytes, mapped read-only for as long as this lives. The
// pages are shared with every other process that maps the file, and only
// the ones used are ever read from the disk.
//
// The file must not be shortened while it is mapped: a read past its new end
// would stop the process. Map only files the program owns, written once and
// replaced by a rename.
class MappedFile {
public:
    // Whether the pages are read in at once, for a file that is read whole
    // right away (as by a checksum): one call then, instead of a fault of
    // the page at each first touch.
    enum class Preload { No, Yes };

    // Throws FileError when the file cannot be opened or mapped, or is not a
    // regular file (a FIFO is never waited on).
    explicit MappedFile(const QString& path, Preload preload = Preload::No);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }
    const QString& path() const { return path_; }

private:
    void unmap();

    QString path_;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zv
