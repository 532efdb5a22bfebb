/*
 * Turns file bytes or handed-over text into an Article whose line breaks are all CR LF, recording
 * the encoding and break style found, and turns a result back into bytes. Reading runs
 * readArticle, then articleFromBytes, then decodeText; writing runs articleBytes, then
 * articleText, then encodeText.
 */
#include "rewrite/Articles.h"

#include "util/Files.h"
#include "util/Text.h"

namespace zv::rewrite {

Article articleFromBytes(QByteArray bytes, std::optional<TextEncoding> encoding) {
    DecodedText decoded = decodeText(bytes, encoding);
    bytes = QByteArray();
    return {withCrLfBreaks(std::move(decoded.text)), decoded.encoding, decoded.lineBreaks};
}

Article articleFromText(QString text) {
    if (containsNul(text))
        throw NotTextError(QStringLiteral("含有空字符（NUL），不是文本"));
    // The only characters UTF-8 cannot hold are halves of surrogate pairs.
    if (!unencodable(text, TextEncoding::Utf8).isEmpty())
        throw NotTextError(QStringLiteral("含有落单的代理项（半个 UTF-16 字符），不是完整的文本"));
    // Text handed over has no file of its own, so it is recorded as UTF-8 with LF breaks.
    return {withCrLfBreaks(std::move(text)), TextEncoding::Utf8, LineBreaks::Lf};
}

Article readArticle(const QString& path, std::optional<TextEncoding> encoding, qint64 maxBytes,
                    FileKinds kinds) {
    return articleFromBytes(readWholeFile(path, maxBytes, kinds), encoding);
}

QString articleText(QString text, LineBreaks lineBreaks) {
    // The editor's text already has CR LF breaks, so nothing changes; any other choice maps to one
    // character, LF for Lf and CR otherwise.
    if (lineBreaks == LineBreaks::CrLf)
        return text;
    return withCrLfAs(std::move(text), lineBreaks == LineBreaks::Lf ? u'\n' : u'\r');
}

QByteArray articleBytes(QString text, TextEncoding encoding, LineBreaks lineBreaks) {
    return encodeText(articleText(std::move(text), lineBreaks), encoding);
}

}  // namespace zv::rewrite
