#pragma once

#include "rewrite/Keywords.h"
#include "rewrite/Spans.h"

#include <QString>
#include <QStringView>

namespace zv::rewrite {

// What the output holds: the rewritten text as it is, or as HTML (spaces as
// "&nbsp;", line breaks as "<br>", keywords linked when insertion is on).
enum class OutputView { Text, Html };

// Plain text to HTML: every space becomes "&nbsp;", every CR LF "<br>" (a lone
// CR or LF stays); then, when keyword insertion is on, the keyword links.
QString textToHtml(QString text, const KeywordRows* linkRows);

// Back to plain text as the rewrite renders it: "&nbsp;" becomes
// a space and "<br>" a CR LF. Links stay. Spans in the text, when given, are
// carried along.
QString htmlToText(QString html, Spans* spans = nullptr);

// The view button's way back to plain text: htmlToText, then every opening
// tag starting with "<a" and every "</a>" removed, in either letter case.
QString htmlToTextWithoutLinks(QString html);

}  // namespace zv::rewrite
