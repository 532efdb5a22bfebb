/*
 * Reads and writes files for the rest of the program, turning each failure into a FileError that
 * carries the path, a reason for the user in Chinese and the error number. Reading goes through
 * InputFile: it opens the file, refuses other kinds when only regular files are asked for, and
 * refuses a regular file over the limit before any byte is read, then counts bytes as they arrive,
 * since a pipe reports no size and a file may grow. Writing goes through writeFileAtomically: an
 * exclusive temporary file in the target's folder is filled, optionally synced, and renamed over
 * the target, so a reader finds either the old bytes or the new. FileIdentity and FileVersion come
 * from stat, with times in nanoseconds.
 */
#include "util/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace zv {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// A size limit in bytes written for the user: "64 MB".
QString sizeText(qint64 bytes) {
    constexpr qint64 kMb = 1024 * 1024;
    // Whole megabytes print without a fraction: 67108864 bytes gives "64 MB", 1572864 gives "1.5
    // MB", and anything under a megabyte stays a count of bytes.
    if (bytes >= kMb && bytes % kMb == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMb);
    if (bytes >= kMb)
        return QStringLiteral("%1 MB").arg(double(bytes) / kMb, 0, 'f', 1);
    return QStringLiteral("%1 字节").arg(bytes);
}

FileError systemFailure(const QString& path, const QString& what, int error) {
    return {FileError::Kind::System, path,
            QStringLiteral("%1（%2）。").arg(what, systemErrorText(error)), error};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // Hands the descriptor on, so the destructor no longer closes it.
    int release() {
        const int out = fd;
        fd = -1;
        return out;
    }
};

FileError largerThanAllowed(const QString& path, qint64 size, qint64 maxBytes) {
    return {
        FileError::Kind::TooLarge, path,
        QStringLiteral("文件有 %1，超过了 %2 的上限。").arg(sizeText(size), sizeText(maxBytes))};
}

// Devices and pipes say nothing of their size, and a file may grow while
// read: the bytes are counted as they come.
FileError longerThanAllowed(const QString& path, qint64 maxBytes) {
    return {FileError::Kind::TooLarge, path,
            QStringLiteral("输入超过了 %1 的上限。").arg(sizeText(maxBytes))};
}

QByteArray readAll(const QString& path, int fd, qint64 maxBytes) {
    QByteArray bytes;
    struct stat info {};
    // Only a regular file's stat size is trusted, to refuse it early and reserve the buffer; other
    // kinds rely on the running count below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > maxBytes)
            throw largerThanAllowed(path, info.st_size, maxBytes);
        bytes.reserve(qsizetype(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemFailure(path, QStringLiteral("无法读取"), errno);
        if (n == 0)
            return bytes;
        // Checked before appending, so the result never exceeds maxBytes: with a limit of 100 and
        // 90 bytes held, a read of 20 throws even if the stream would end there.
        if (bytes.size() + n > maxBytes)
            throw longerThanAllowed(path, maxBytes);
        bytes.append(buffer, n);
    }
}

// A name in the target's folder that no other writer uses at the same time.
QByteArray temporaryNameBeside(const QString& path) {
    static std::atomic<unsigned> counter{0};
    // The process id, a counter shared by all threads and a per-thread random number in base 36
    // make clashes unlikely; the O_EXCL open in writeFileAtomically catches any that remain.
    thread_local std::mt19937 random{std::random_device{}()};
    const QFileInfo target(path);
    return encoded(target.path() + u"/." + target.fileName() + u'.' + QString::number(::getpid()) +
                   u'-' + QString::number(++counter) + u'-' + QString::number(random(), 36) +
                   u".tmp");
}

// 0 when every byte went out, or the error number.
int writeAll(int fd, QByteArrayView bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A short write continues from where it stopped; an interrupted one is retried.
        const ssize_t n = ::write(fd, bytes.data() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        written += n;
    }
    return 0;
}

// Fills the temporary file, makes it durable and renames it over the
// target; 0, or the error number of the step that failed.
int fillAndRename(Descriptor& file, const QByteArray& temporary, const QByteArray& target,
                  QByteArrayView bytes, Flush flush) {
    struct stat old {};
    // lstat does not follow a symbolic link, so only a regular file at the target passes its
    // permission bits on; otherwise the temporary file keeps its creation mode.
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.fd, old.st_mode & 07777);  // a replaced file keeps its permissions
    if (const int error = writeAll(file.fd, bytes))
        return error;
    // The rename comes only after writing, the optional fsync and close all succeed, so any
    // failure leaves the target as it was; release() keeps the Descriptor from closing it a second
    // time.
    if ((flush == Flush::ToDisk && ::fsync(file.fd) != 0) || ::close(file.release()) != 0)
        return errno;
    return ::rename(temporary.constData(), target.constData()) == 0 ? 0 : errno;
}

}  // namespace

QString systemErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return QStringLiteral("磁盘已满");
        case EDQUOT:
            return QStringLiteral("磁盘配额已用完");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EROFS:
            return QStringLiteral("文件系统是只读的");
        case ENOENT:
            return QStringLiteral("文件或文件夹不存在");
        case ENOTDIR:
            return QStringLiteral("路径中有一段不是文件夹");
        case EISDIR:
            return QStringLiteral("这是一个文件夹");
        case ENAMETOOLONG:
            return QStringLiteral("文件名太长");
        case EIO:
            return QStringLiteral("磁盘读写出错");
        case ENOMEM:
            return QStringLiteral("内存不足");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("打开的文件太多");
        case ELOOP:
            return QStringLiteral("符号链接循环");
        default:
            break;
    }
    // Errors without a message of their own show their number and the C library's text in the
    // local encoding.
    return QStringLiteral("系统错误 %1：%2")
        .arg(error)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

FileError::FileError(Kind kind, QString path, QString reason, int error)
    : std::runtime_error(reason.toStdString()),
      kind_(kind),
      path_(std::move(path)),
      reason_(std::move(reason)),
      error_(error) {}

QString FileError::message() const {
    return path_ + u'：' + reason_;
}

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

namespace {

std::int64_t nanoseconds(const struct timespec& time) {
    // For example 2 seconds and 5 nanoseconds give 2000000005.
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FileVersion fileVersionOf(const struct stat& info) {
    return {{info.st_dev, info.st_ino},
            std::int64_t(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

std::optional<FileVersion> fileVersion(const QString& path) {
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return fileVersionOf(info);
}

namespace {

// Where a path leads: the folder as the file system names it, and the name.
QString placeOf(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath is empty when the folder does not exist; then the cleaned absolute path
    // stands in its place.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + u'/' + info.fileName();
}

}  // namespace

bool samePlace(const QString& a, const QString& b) {
    const auto first = fileIdentity(a);
    const auto second = fileIdentity(b);
    // When both paths exist, device and inode decide, so hard links and symbolic links to one file
    // match; otherwise their folders, links resolved, and names are compared.
    if (first && second)
        return *first == *second;
    return placeOf(a) == placeOf(b);
}

QByteArray fileHead(const QString& path, qint64 bytes) {
    QFile file(path);
    // An unreadable file gives an empty array; a short one gives fewer than `bytes` bytes.
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

QByteArray readWholeFile(const QString& path, qint64 maxBytes, FileKinds kinds) {
    return InputFile(path, maxBytes, kinds).readAll();
}

QByteArray readWholeStream(int fd, const QString& name, qint64 maxBytes) {
    return readAll(name, fd, maxBytes);
}

InputFile::InputFile(const QString& path, qint64 maxBytes, FileKinds kinds)
    : path_(path), maxBytes_(maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; a regular file
    // reads the same either way.
    const int nonBlocking = kinds == FileKinds::RegularOnly ? O_NONBLOCK : 0;
    // Held in a Descriptor so that a throw below closes it; it passes to fd_ only once every check
    // has passed.
    Descriptor file{::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | nonBlocking)};
    if (file.fd < 0)
        throw systemFailure(path, QStringLiteral("无法打开"), errno);
    struct stat info {};
    // A failing fstat counts as not regular.
    regular_ = ::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode);
    if (kinds == FileKinds::RegularOnly && !regular_)
        throw FileError(FileError::Kind::System, path,
                        QStringLiteral("不是普通文件（而是管道、设备或套接字），没有读取。"));
    if (regular_ && info.st_size > maxBytes)
        throw largerThanAllowed(path, info.st_size, maxBytes);
    // Non-regular inputs report size 0, their length being unknown beforehand.
    size_ = regular_ ? info.st_size : 0;
    fd_ = file.release();
}

InputFile::~InputFile() {
    ::close(fd_);
}

QByteArray InputFile::readAll() {
    return zv::readAll(path_, fd_, maxBytes_);
}

qsizetype InputFile::read(char* to, qsizetype count) {
    qsizetype got = 0;
    while (got < count) {
        // pread reads at position_, which this method keeps itself; at end of file the loop stops
        // and returns fewer than `count` bytes.
        const ssize_t n = ::pread(fd_, to + got, std::size_t(count - got), position_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemFailure(path_, QStringLiteral("无法读取"), errno);
        if (n == 0)
            break;
        // The limit applies to the whole position read so far, not to this call's count alone.
        if (position_ + n > maxBytes_)
            throw longerThanAllowed(path_, maxBytes_);
        got += n;
        position_ += n;
    }
    return got;
}

void writeFileAtomically(const QString& path, QByteArrayView bytes, Flush flush, Readers readers) {
    // Less the umask in either case.
    const mode_t mode = readers == Readers::OwnerOnly ? 0600 : 0666;
    QByteArray temporary;
    Descriptor file;
    // Only a name already taken is retried, about a hundred times; any other error throws at once.
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temporary = temporaryNameBeside(path);
        file.fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file.fd < 0 && (errno != EEXIST || attempt > 100))
            throw systemFailure(path, QStringLiteral("无法写入"), errno);
    }
    // On failure the temporary file is removed and the target left as it was.
    if (const int error = fillAndRename(file, temporary, encoded(path), bytes, flush)) {
        ::unlink(temporary.constData());
        throw systemFailure(path, QStringLiteral("无法写入"), error);
    }
}

}  // namespace zv
