#include "rewrite/OutputView.h"

#include "rewrite/RegExReplace.h"

namespace zv::rewrite {

QString textToHtml(QStringView text, const KeywordRows* linkRows) {
    QString html = text.toString();
    html.replace(QChar(u' '), QStringLiteral("&nbsp;"));
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return linkRows ? withKeywordLinks(std::move(html), *linkRows) : html;
}

QString htmlToText(QStringView html) {
    QString text = html.toString();
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
    return text;
}

QString htmlToTextWithoutLinks(QStringView html) {
    return regExReplace(htmlToText(html), u"<a.*?>|</a>", u"");
}

}  // namespace zv::rewrite
