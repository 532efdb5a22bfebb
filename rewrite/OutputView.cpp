/*
 * Converts rewritten text to the HTML view form and back: spaces and CR LF breaks swap with
 * "&nbsp;" and "<br>", and keyword links are added or dropped.
 */
#include "rewrite/OutputView.h"

#include "util/RegExReplace.h"

namespace zv::rewrite {

QString textToHtml(QString text, const KeywordRows* linkRows) {
    QString html = std::move(text);
    // Runs before the link step, so spaces that step inserts stay as they are.
    html.replace(QChar(u' '), QStringLiteral("&nbsp;"));
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return linkRows ? withKeywordLinks(std::move(html), *linkRows) : html;
}

QString htmlToText(QString html, Spans* spans) {
    replaceAllCarrying(html, u"&nbsp;", u" ", spans);
    replaceAllCarrying(html, u"<br>", u"\r\n", spans);
    return html;
}

QString htmlToTextWithoutLinks(QString html) {
    return regExReplace(htmlToText(std::move(html)), u"<a.*?>|</a>", u"");
}

}  // namespace zv::rewrite
