#include "shell/ReplacementHighlighter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace zv::shell {

namespace {

using rewrite::RewriteSpan;

// The first span that ends after `position`.
rewrite::Spans::const_iterator firstEndingAfter(const rewrite::Spans& spans, qsizetype position) {
    return std::upper_bound(spans.begin(), spans.end(), position,
                            [](qsizetype p, const RewriteSpan& span) { return p < span.end; });
}

}  // namespace

ReplacementHighlighter::ReplacementHighlighter(QPlainTextEdit* editor)
    : QSyntaxHighlighter(static_cast<QObject*>(editor)), editor_(editor) {
    // Soft enough to read through on the editor's green.
    replacement_.setBackground(QColor(255, 226, 140));
    keyword_.setBackground(QColor(170, 210, 255));
}

void ReplacementHighlighter::show(const QString& text, rewrite::Spans spans) {
    text_ = text;
    spans_ = std::move(spans);
    std::erase_if(spans_, [](const RewriteSpan& span) { return span.size() == 0; });
    if (spans_.empty())
        forget();
    else if (document() != editor_->document())
        setDocument(editor_->document());  // colours it on the next turn of the event loop
    else
        rehighlight();
}

void ReplacementHighlighter::forget() {
    spans_.clear();
    text_.clear();
    if (document())
        setDocument(nullptr);  // takes the colours away
}

void ReplacementHighlighter::setVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (!spans_.empty())
        rehighlight();
}

void ReplacementHighlighter::highlightBlock(const QString& text) {
    if (!visible_ || spans_.empty())
        return;
    const QTextBlock block = currentBlock();
    const qsizetype start = block.position() + block.blockNumber();
    const qsizetype end = start + text.size();
    for (auto span = firstEndingAfter(spans_, start); span != spans_.end() && span->begin < end;
         ++span) {
        const qsizetype from = std::max(span->begin, start);
        const qsizetype to = std::min(span->end, end);
        setFormat(int(from - start), int(to - from),
                  span->kind == RewriteSpan::Kind::Keyword ? keyword_ : replacement_);
    }
}

const RewriteSpan* ReplacementHighlighter::spanAt(const QPoint& viewportPosition) const {
    if (spans_.empty())
        return nullptr;
    const QTextCursor cursor = editor_->cursorForPosition(viewportPosition);
    // The cursor sits between two characters: the one under the pointer is
    // the one after it, unless the pointer is on the right half of it.
    qsizetype position = cursor.position() + cursor.blockNumber();
    if (viewportPosition.x() < editor_->cursorRect(cursor).x() && cursor.positionInBlock() > 0)
        --position;
    const auto span = firstEndingAfter(spans_, position);
    return span != spans_.end() && span->begin <= position ? &*span : nullptr;
}

}  // namespace zv::shell
