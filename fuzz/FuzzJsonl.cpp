// The stream's own JSON against Qt's: any bytes as a line, which the fast
// reading either leaves to Qt's reader or reads to the id, text and seed
// Qt's reader gives; and any UTF-16 written as a string, the same bytes as
// Qt's writer gives, with its CR LF breaks as LF where asked.
#include "FuzzInput.h"
#include "cli/JsonlRecord.h"
#include "util/JsonWriter.h"
#include "util/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

using zv::fuzz::require;

namespace {

void checkLine(const QByteArray& line) {
    const std::optional<zv::cli::PlainRecord> fast = zv::cli::readPlainRecord(line);
    if (!fast)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    require(error.error == QJsonParseError::NoError && document.isObject());
    const QJsonValue id = document.object().value(QLatin1StringView("id"));
    const QJsonValue text = document.object().value(QLatin1StringView("text"));
    require((id.isString() || id.isDouble()) && text.isString());
    require(fast->idJson == zv::compactJson(id));
    require(fast->idName == (id.isString() ? id.toString() : QString::fromUtf8(fast->idJson)));
    require(!text.toString().contains(QChar(0)));
    require(fast->article == zv::withCrLfBreaks(text.toString()));
}

void checkString(const QString& text) {
    QByteArray plain, withLf;
    zv::JsonWriter(plain).value(text);
    zv::JsonWriter(withLf).valueWithLfBreaks(text);
    require(plain == zv::compactJson(text));
    require(withLf ==
            zv::compactJson(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    if (QString::fromUtf8(text.toUtf8()) == text) {
        QByteArray utf8;
        zv::JsonWriter(utf8).utf8Value(text.toUtf8());
        require(utf8 == plain);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The first byte says how the rest is read.
    const bool asLine = size == 0 || bytes[0] % 2 == 0;
    const char* rest = reinterpret_cast<const char*>(bytes) + (size ? 1 : 0);
    const qsizetype length = qsizetype(size ? size - 1 : 0);
    if (asLine)
        checkLine(QByteArray(rest, length));
    else
        checkString(QString(reinterpret_cast<const QChar*>(rest), length / 2));
    return 0;
}
