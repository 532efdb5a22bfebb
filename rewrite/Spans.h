#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

namespace zv::rewrite {

// A stretch of a text: [begin, end) in UTF-16 code units.
struct TextRange {
    qsizetype begin;
    qsizetype end;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A stretch of a rewritten text that the rewrite put there: a replacement
// from the word library, or an inserted keyword.
//
// Positions are UTF-16 code units. Each span also names the stretch of the
// text the rewrite started from that it stands for (for a keyword, an empty
// stretch where it went in). Between spans the text is the start text's own,
// so the spans together say exactly how one became the other: put each
// span's text in place of its source stretch and the start text becomes the
// rewritten one (see replayed()).
struct RewriteSpan {
    enum class Kind : std::uint8_t { Replacement, Keyword };

    qsizetype begin = 0;  // in the text now
    qsizetype end = 0;
    qsizetype sourceBegin = 0;  // in the text the rewrite started from
    qsizetype sourceEnd = 0;
    std::int32_t row = -1;  // a replacement: the word library row applied last
    Kind kind = Kind::Replacement;

    qsizetype size() const { return end - begin; }
    friend bool operator==(const RewriteSpan&, const RewriteSpan&) = default;
};

// The spans of one text, in order and disjoint.
using Spans = std::vector<RewriteSpan>;

// One change to a text: `removed` code units at `at` give way to `inserted`
// new ones.
struct Edit {
    qsizetype at;
    qsizetype removed;
    qsizetype inserted;
};

// What the edits were.
struct EditKind {
    enum What : std::uint8_t {
        Rendering,  // a change of form: spans move, or grow over an edit that touches them
        // The editor's line-break rule: as a change of form, but a break it
        // completes belongs to the span beside it, since the lone CR or LF
        // it completes came from that span or lost its partner to it.
        LineBreak,
        Replacement,  // a word library row: each edit becomes a replacement span
        Keyword,      // a keyword phase insertion: each edit becomes a keyword span
    };
    What what = Rendering;
    std::int32_t row = -1;
};

// Carries the spans of a text through edits made to it (sorted by position,
// not overlapping, positions in the text before any of them). An edit that
// overlaps spans joins them into one span that holds the edit's new text; an
// insertion at the very edge of a span stays outside it. Edits of a
// replacement or keyword kind become spans of their own where they overlap
// none (an insertion inside a span just makes the span longer).
void applyEdits(Spans& spans, std::span<const Edit> edits, EditKind kind);
// The same by the one sweep that handles every case, without the short way
// applyEdits takes for replacements apart from every span: for tests that
// hold the two to each other.
void sweptEdits(Spans& spans, std::span<const Edit> edits, EditKind kind);

// Every occurrence of `from` (left to right, not overlapping, the new text
// not looked at again) replaced by `to`; the spans, when given, carried
// along as a change of form.
void replaceAllCarrying(QString& text, QStringView from, QStringView to, Spans* spans);

// The editor's line-break rule (every lone CR or LF becomes CR LF), the
// spans carried along.
QString withCrLfBreaksCarrying(QString text, Spans& spans);

// Moves spans made for a piece of a longer text to their places in it.
void appendShifted(Spans& to, const Spans& from, qsizetype offset, qsizetype sourceOffset);

// The start text with each span's text put in place of its source stretch:
// equal to `text` when the spans describe how `source` became `text`.
QString replayed(QStringView source, QStringView text, const Spans& spans);

// The changes a rewrite made, counted: the line after "伪原创：" and the
// command line's report.
struct RewriteFigures {
    qsizetype replacements = 0;  // replacement spans
    qsizetype entries = 0;       // distinct word library rows among them
    qsizetype keywords = 0;      // keyword insertions
    qsizetype changedUnits = 0;  // code units inside spans
    qsizetype length = 0;        // of the whole text
    bool byWords = false;        // 按词替换
    // Rewriting by words: occurrences left alone because they would cut a
    // word (always 0 the plain way).
    qsizetype skippedInsideWords = 0;
    // The share of the text that came from replacements and keywords, in
    // per cent; 0 for an empty text.
    double changeRate() const { return length == 0 ? 0 : 100.0 * double(changedUnits) / length; }
};
RewriteFigures figuresOf(const Spans& spans, qsizetype length, qsizetype keywordInsertions);

}  // namespace zv::rewrite
