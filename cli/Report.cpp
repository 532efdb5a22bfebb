#include "cli/Report.h"

#include "rewrite/Batch.h"
#include "store/LegacyLibrary.h"
#include "store/StoreError.h"
#include "util/Files.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace zv::cli {

namespace {
bool quietRun = false;
}  // namespace

QString messageOf(const std::exception& e) {
    if (const auto* store = dynamic_cast<const store::StoreError*>(&e))
        return store->message();
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return file->message();
    if (const auto* legacy = dynamic_cast<const store::LegacyError*>(&e))
        return legacy->message();
    return rewrite::articleFailureReason(e);
}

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

void writeStandardOutput(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) !=
            std::size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw Failure{QStringLiteral("无法写入标准输出（%1）。").arg(systemErrorText(errno))};
}

}  // namespace zv::cli
