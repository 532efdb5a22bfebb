#include "cli/Report.h"

#include "store/LegacyLibrary.h"
#include "store/StoreError.h"
#include "util/Files.h"
#include "util/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace zv::cli {

QString messageOf(const std::exception& e) {
    if (const auto* store = dynamic_cast<const store::StoreError*>(&e))
        return store->message();
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return file->message();
    if (const auto* text = dynamic_cast<const NotTextError*>(&e))
        return text->reason() + u'。';
    if (const auto* legacy = dynamic_cast<const store::LegacyError*>(&e))
        return legacy->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("内存不足。");
    return QStringLiteral("内部错误（%1）。").arg(QString::fromLocal8Bit(e.what()));
}

void printError(const QString& message) {
    std::fprintf(stderr, "zorvaneseo-cli: %s\n", message.toUtf8().constData());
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
