#include "rewrite/Articles.h"

#include "util/Files.h"
#include "util/Text.h"

namespace zv::rewrite {

Article articleFromBytes(QByteArray bytes, std::optional<TextEncoding> encoding) {
    DecodedText decoded = decodeText(bytes, encoding);
    bytes = QByteArray();
    return {withCrLfBreaks(std::move(decoded.text)), decoded.encoding, decoded.lineBreaks};
}

Article readArticle(const QString& path, std::optional<TextEncoding> encoding, qint64 maxBytes,
                    FileKinds kinds) {
    return articleFromBytes(readWholeFile(path, maxBytes, kinds), encoding);
}

QByteArray articleBytes(QString text, TextEncoding encoding, LineBreaks lineBreaks) {
    if (lineBreaks == LineBreaks::Lf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // in place: it only shrinks
    else if (lineBreaks == LineBreaks::Cr)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return encodeText(text, encoding);
}

}  // namespace zv::rewrite
