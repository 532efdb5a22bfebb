#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

struct stat;

// Reading and writing whole files, with failures described for the user.
namespace zv {

// What a system error number means, in the program's language.
QString systemErrorText(int error);

// A file reading or writing failed.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        TooLarge,  // the file is larger than the caller's limit
        System,    // the system refused; error() holds the error number
    };
    FileError(Kind kind, QString path, QString reason, int error = 0);

    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    // What went wrong, without the file: "无法写入（磁盘已满）。".
    const QString& reason() const { return reason_; }
    // The file and what went wrong.
    QString message() const;
    int error() const { return error_; }

private:
    Kind kind_;
    QString path_;
    QString reason_;
    int error_;
};

// Which file a path names, symbolic links followed: two paths name the same
// file when device and inode agree, whatever links or hard links lead there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> fileIdentity(const QString& path);

// One file as it stands at a moment: another file, or the same one written
// since, differs in at least one of these. The change time is the one no
// program can set (writing moves it, and so does setting the modification
// time back), so a write in place shows in it.
struct FileVersion {
    FileIdentity id;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;   // nanoseconds since the epoch
    friend auto operator<=>(const FileVersion&, const FileVersion&) = default;
};
FileVersion fileVersionOf(const struct stat& info);
// The version of the file a path leads to now, symbolic links followed.
std::optional<FileVersion> fileVersion(const QString& path);

// Whether two paths lead to one file: the same file when both exist,
// otherwise the same name in the same folder, links in the folders' paths
// followed, so that a file yet to be made is compared too.
bool samePlace(const QString& a, const QString& b);

// The first bytes of a file, as many as it has up to `bytes`; nothing when
// it cannot be read.
QByteArray fileHead(const QString& path, qint64 bytes);

// Which files a read takes: any that opens, a device or a pipe too, or only
// a regular file, symbolic links followed. A FIFO found in a folder would
// keep the reader waiting for a writer that never comes.
enum class FileKinds { Any, RegularOnly };

// The whole content of a file, or of a device or pipe, read up to `maxBytes`:
// a longer input is refused before it fills memory. Throws FileError.
QByteArray readWholeFile(const QString& path, qint64 maxBytes, FileKinds kinds = FileKinds::Any);

// The same for an open descriptor such as standard input; `name` stands for
// it in messages.
QByteArray readWholeStream(int fd, const QString& name, qint64 maxBytes);

// A file opened for reading. A regular file can be read a block at a time,
// from any place and as often as wanted, so that a reader need not hold it
// whole; anything else (a device, a pipe) can only be read whole, once.
class InputFile {
public:
    // Opens the file; a regular file larger than `maxBytes` is refused here.
    // Throws FileError.
    InputFile(const QString& path, qint64 maxBytes, FileKinds kinds = FileKinds::Any);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isRegular() const { return regular_; }
    // A regular file's size when it was opened.
    qint64 size() const { return size_; }
    // The whole input, up to `maxBytes`, as readWholeFile reads it; for an
    // input not read before. Throws FileError.
    QByteArray readAll();
    // Where in a regular file the next read begins.
    void seek(qint64 offset) { position_ = offset; }
    // Up to `count` bytes of a regular file into `to`, fewer only at its end.
    // Throws FileError, also for a file grown past `maxBytes` since opened.
    qsizetype read(char* to, qsizetype count);

private:
    QString path_;
    int fd_ = -1;
    qint64 maxBytes_;
    bool regular_ = false;
    qint64 size_ = 0;
    qint64 position_ = 0;
};

// Whether a write waits until the bytes are on the disk. A file that can be
// made again, such as a cache, need not: after a system crash it may be
// found empty or torn, and its reader must tell.
enum class Flush { ToDisk, Later };

// Writes `bytes` to a temporary file in the target's folder, flushes it to
// the disk, and renames it over `path`. Until the rename the old file stays
// whole; a failure removes the temporary file and leaves no half file. A path
// that is a symbolic link is replaced by the new file: the link's target is
// never written. Throws FileError.
//
// Who may read the new file: whom the user's umask lets, as any new file of
// the user's, or its owner alone (for a secret: no one else could read it
// even while it is written).
enum class Readers { AsUmask, OwnerOnly };
void writeFileAtomically(const QString& path, QByteArrayView bytes, Flush flush = Flush::ToDisk,
                         Readers readers = Readers::AsUmask);

}  // namespace zv
