#pragma once

#include "rewrite/Spans.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QPlainTextEdit;

namespace zv::shell {

// Shows what a rewrite put into the output editor: a soft background under
// each replacement and, in another colour, each inserted keyword. Only the
// look changes; the text, copying and undo are the editor's as before.
//
// Span positions count code units of the editor's text with CR LF breaks
// (editorText()); the document has one paragraph separator there, so a
// position is the document position plus the number of the block.
//
// It is attached to the editor's document only while it has spans, so that
// editing a plain output costs nothing; attaching colours the text on the
// next turn of the event loop, after the text is shown.
class ReplacementHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit ReplacementHighlighter(QPlainTextEdit* editor);

    // Marks the spans of `text`, which the editor shows now.
    void show(const QString& text, rewrite::Spans spans);
    // Forgets the spans: the text is no longer the one they describe.
    void forget();
    void setVisible(bool visible);
    bool visible() const { return visible_; }
    bool hasSpans() const { return !spans_.empty(); }
    // The text the spans describe.
    const QString& text() const { return text_; }

    // The span under a position of the editor's viewport, if any.
    const rewrite::RewriteSpan* spanAt(const QPoint& viewportPosition) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QPlainTextEdit* editor_;
    QString text_;
    rewrite::Spans spans_;
    bool visible_ = true;
    QTextCharFormat replacement_;
    QTextCharFormat keyword_;
};

}  // namespace zv::shell
