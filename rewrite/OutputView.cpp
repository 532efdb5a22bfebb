#include "rewrite/OutputView.h"

#include "rewrite/RegExReplace.h"

namespace zv::rewrite {

QString textToHtml(QString text, const KeywordRows* linkRows) {
    QString html = std::move(text);
    html.replace(QChar(u' '), QStringLiteral("&nbsp;"));
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return linkRows ? withKeywordLinks(std::move(html), *linkRows) : html;
}

QString htmlToText(QString html, Spans* spans) {
    QString text = std::move(html);
    if (spans) {
        replaceAllCarrying(text, u"&nbsp;", u" ", *spans);
        replaceAllCarrying(text, u"<br>", u"\r\n", *spans);
        return text;
    }
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
    return text;
}

QString htmlToTextWithoutLinks(QString html) {
    return regExReplace(htmlToText(std::move(html)), u"<a.*?>|</a>", u"");
}

}  // namespace zv::rewrite
