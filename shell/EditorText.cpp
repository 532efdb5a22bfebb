/*
 * Converts between an editor's internal paragraphs and CR LF text: reading turns each paragraph
 * separator into CR LF, while writing brings every break to a single LF before handing the text to
 * the widget.
 */
#include "shell/EditorText.h"

#include "util/Text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace zv::shell {

QString editorText(const QPlainTextEdit* editor) {
    // toRawText keeps U+00A0, which toPlainText would turn into spaces.
    QString text = editor->document()->toRawText();
    // QTextDocument separates paragraphs with U+2029, so text stored as a, U+2029, b comes back as
    // a CR LF b.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

namespace {

// The widget's own form: one LF between paragraphs.
QString paragraphs(QStringView text) {
    // Breaks are first brought to CR LF by withCrLfBreaks, then each CR LF becomes one LF.
    QString lines = withCrLfBreaks(text.toString());
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

}  // namespace

void setEditorText(QPlainTextEdit* editor, QStringView text) {
    editor->setPlainText(paragraphs(text));
}

void replaceEditorText(QPlainTextEdit* editor, QStringView text) {
    QTextCursor cursor(editor->document());
    // The edit block makes the select and the insert a single undo step.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(paragraphs(text));
    cursor.endEditBlock();
}

QString shownOnOneLine(QString word) {
    // CR LF is replaced before a lone LF or CR, so one break shows as one ⏎, not two.
    return word.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"))
        .replace(u'\n', u'⏎')
        .replace(u'\r', u'⏎')
        .replace(u'\t', u'⇥');
}

}  // namespace zv::shell
