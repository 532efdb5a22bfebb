#include "shell/EditorText.h"

#include "util/Text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace zv::shell {

QString editorText(const QPlainTextEdit* editor) {
    // toRawText keeps U+00A0, which toPlainText would turn into spaces.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void setEditorText(QPlainTextEdit* editor, QStringView text) {
    QString lines = withCrLfBreaks(text.toString());
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    editor->setPlainText(lines);
}

}  // namespace zv::shell
