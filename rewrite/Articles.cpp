#include "rewrite/Articles.h"

#include "util/Files.h"
#include "util/Text.h"

namespace zv::rewrite {

Article articleFromBytes(QByteArray bytes, std::optional<TextEncoding> encoding) {
    Article article;
    if (encoding) {
        article.text = decodeAs(bytes, *encoding);
        article.encoding = *encoding;
        bytes = QByteArray();
        article.lineBreaks = lineBreaksOf(article.text);
    } else {
        DecodedText decoded = decodeText(bytes);
        bytes = QByteArray();
        article = {std::move(decoded.text), decoded.encoding, decoded.lineBreaks};
    }
    article.text = withCrLfBreaks(std::move(article.text));
    return article;
}

Article readArticle(const QString& path, std::optional<TextEncoding> encoding, qint64 maxBytes) {
    return articleFromBytes(readWholeFile(path, maxBytes), encoding);
}

QByteArray articleBytes(QString text, TextEncoding encoding, LineBreaks lineBreaks) {
    if (lineBreaks == LineBreaks::Lf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // in place: it only shrinks
    else if (lineBreaks == LineBreaks::Cr)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return encodeText(text, encoding);
}

}  // namespace zv::rewrite
