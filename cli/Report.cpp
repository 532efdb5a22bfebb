/*
 * Handles the command line's output: messages go to standard error, where a process-wide quiet
 * flag silences notes but not errors, and results go to standard output. messageOf turns an
 * exception into user text by checking the program's own error types before falling back to the
 * rewrite library's reason. Standard output is written either through stdio with a flush, or, for
 * several pieces, by flushing stdio first and then handing the pieces straight to writev. Any
 * failure to write raises Failure with the system's reason.
 */
#include "cli/Report.h"

#include "rewrite/Batch.h"
#include "store/LegacyLibrary.h"
#include "store/StoreError.h"
#include "util/Files.h"

#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace zv::cli {

namespace {
// Shared by the whole process; only printNote consults it, so errors reach standard error even
// when it is set.
bool quietRun = false;
}  // namespace

// The program's own error types are tried first; an exception of none of them gets
// rewrite::articleFailureReason's text.
QString messageOf(const std::exception& e) {
    if (const auto* store = dynamic_cast<const store::StoreError*>(&e))
        return store->message();
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return file->message();
    if (const auto* legacy = dynamic_cast<const store::LegacyError*>(&e))
        return legacy->message();
    return rewrite::articleFailureReason(e);
}

// "-" reads standard input under the same byte limit as a file, named in messages as inputName
// gives it.
QByteArray readInput(const QString& path, qint64 maxBytes) {
    return path == u"-" ? readWholeStream(STDIN_FILENO, inputName(path), maxBytes)
                        : readWholeFile(path, maxBytes);
}

QString inputName(const QString& path) {
    return path == u"-" ? QStringLiteral("标准输入") : path;
}

void printError(const QString& message) {
    std::fprintf(stderr, "zorvaneseo-cli: %s\n", message.toUtf8().constData());
}

void printNote(const QString& message) {
    if (!quietRun)
        printError(message);
}

void setQuiet(bool quiet) {
    quietRun = quiet;
}

bool quiet() {
    return quietRun;
}

void printLine(const QString& text) {
    writeStandardOutput(text.toUtf8() + '\n');
}

namespace {

// errno is read at the throw, so this must follow the failing call before anything else can change
// it.
[[noreturn]] void failToWriteStandardOutput() {
    throw Failure{QStringLiteral("无法写入标准输出（%1）。").arg(systemErrorText(errno))};
}

// What of the pieces a write of `written` bytes left: the pieces still to
// go, the first of them cut.
void dropWritten(std::vector<iovec>& pieces, std::size_t written) {
    // Drops every piece the write covered fully. For example, with pieces of 3 and 5 bytes and 4
    // written, the first goes, and the second then starts 1 byte in with 4 bytes left.
    std::size_t whole = 0;
    while (whole < pieces.size() && written >= pieces[whole].iov_len)
        written -= pieces[whole++].iov_len;
    pieces.erase(pieces.begin(), pieces.begin() + std::ptrdiff_t(whole));
    if (!pieces.empty()) {
        pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + written;
        pieces.front().iov_len -= written;
    }
}

}  // namespace

void writeStandardOutput(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) !=
            std::size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        failToWriteStandardOutput();
}

void writeStandardOutput(std::span<const QByteArray> pieces) {
    // The flush keeps bytes still buffered by stdio ahead of the pieces, which bypass stdio and go
    // straight to the descriptor.
    if (std::fflush(stdout) != 0)
        failToWriteStandardOutput();
    // These hold pointers into the span's arrays without copying them; the const_cast only fits
    // iovec's type.
    std::vector<iovec> left;
    for (const QByteArray& piece : pieces)
        if (!piece.isEmpty())
            left.push_back({const_cast<char*>(piece.constData()), std::size_t(piece.size())});
    while (!left.empty()) {
        // writev takes at most IOV_MAX pieces per call; the rest wait for later rounds.
        const int count = int(std::min<std::size_t>(left.size(), IOV_MAX));
        const ssize_t written = ::writev(STDOUT_FILENO, left.data(), count);
        // A call interrupted by a signal retries the same pieces.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;  // nothing taken and no reason given: never waits for ever
            failToWriteStandardOutput();
        }
        // A partial write is not an error: the loop resumes from the first byte not taken.
        dropWritten(left, std::size_t(written));
    }
}

}  // namespace zv::cli
