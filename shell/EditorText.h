#pragma once

#include <QString>
#include <QStringView>

class QPlainTextEdit;

namespace zv::shell {

// The editors hand out and take their whole text with CR LF line breaks,
// whatever the widget keeps inside; every other character comes back as put
// in (non-breaking spaces included).
QString editorText(const QPlainTextEdit* editor);
// Sets the text anew: what the editor held cannot be brought back.
void setEditorText(QPlainTextEdit* editor, QStringView text);
// Replaces the whole text as one edit that Ctrl+Z in the editor undoes.
void replaceEditorText(QPlainTextEdit* editor, QStringView text);

// A word as a tooltip, a menu or a message shows it on one line: line breaks
// and tabs made visible.
QString shownOnOneLine(QString word);

}  // namespace zv::shell
