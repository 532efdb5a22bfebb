#pragma once

#include "rewrite/Keywords.h"
#include "rewrite/Spans.h"

#include <QString>
#include <QStringView>

namespace zv::rewrite {

// The output view is recorded only in the caption of the view button: "HTML"
// means the output holds plain text, "文本" means it holds HTML.
inline const QString kTextViewCaption = QStringLiteral("HTML");
inline const QString kHtmlViewCaption = QStringLiteral("文本");

// Plain text to HTML: every space becomes "&nbsp;", every CR LF "<br>" (a lone
// CR or LF stays); then, when keyword insertion is on, the keyword links.
QString textToHtml(QString text, const KeywordRows* linkRows);

// Back to plain text as the generate operation renders it: "&nbsp;" becomes
// a space and "<br>" a CR LF. Links stay. Spans in the text, when given, are
// carried along.
QString htmlToText(QString html, Spans* spans = nullptr);

// The view button's way back to plain text: htmlToText, then every opening
// tag starting with "<a" and every "</a>" removed, in either letter case.
QString htmlToTextWithoutLinks(QString html);

}  // namespace zv::rewrite
