#include "rewrite/Spans.h"

#include "util/Text.h"

#include <algorithm>

namespace zv::rewrite {

namespace {

// What the edits and spans of one sweep make of the spans: a run of items
// (spans and edits, in the old text) that overlap one another becomes one
// span in the new text.
class Sweep {
public:
    // The new spans go into `out`, emptied first.
    Sweep(const Spans& spans, std::span<const Edit> edits, EditKind kind, Spans& out)
        : spans_(spans), edits_(edits), kind_(kind), out_(out) {
        out_.clear();
        out_.reserve(spans.size() + (kind.what == EditKind::Rendering ? 0 : edits.size()));
    }

    void run() {
        while (nextSpan_ < spans_.size() || nextEdit_ < edits_.size()) {
            if (editComesFirst())
                takeEdit();
            else
                takeSpan();
        }
        closeGroup();
    }

private:
    // At one position: insertions first (they stay before a span starting
    // there), then empty spans, then the rest.
    bool editComesFirst() const {
        if (nextEdit_ >= edits_.size())
            return false;
        if (nextSpan_ >= spans_.size())
            return true;
        const Edit& e = edits_[nextEdit_];
        const RewriteSpan& s = spans_[nextSpan_];
        if (e.at != s.begin)
            return e.at < s.begin;
        return e.removed == 0 || s.size() != 0;
    }

    // Whether an item at [from, to) joins the open group.
    bool joinsGroup(qsizetype from, qsizetype to, bool isEdit) const {
        if (!open_)
            return false;
        if (kind_.what == EditKind::LineBreak) {
            if (isEdit && from == to && hasSpan_ && lo_ <= from && from <= hi_)
                return true;  // at either edge of the group's span
            if (!isEdit && !hasSpan_ && lo_ == hi_ && from == lo_)
                return true;  // a span right after the break
        }
        if (lo_ == hi_)
            return false;
        if (from == to)
            return lo_ < from && from < hi_;
        return from < hi_;
    }

    void takeSpan() {
        const RewriteSpan& s = spans_[nextSpan_++];
        if (!joinsGroup(s.begin, s.end, false)) {
            closeGroup();
            openGroup(s.begin, s.sourceBegin);
        }
        if (!hasSpan_) {
            hasSpan_ = true;
            spanKind_ = s.kind;
            spanRow_ = s.row;
        }
        hi_ = std::max(hi_, s.end);
        gapOld_ = s.end;
        gapSource_ = s.sourceEnd;
    }

    void takeEdit() {
        const Edit& e = edits_[nextEdit_++];
        if (!joinsGroup(e.at, e.at + e.removed, true)) {
            closeGroup();
            openGroup(e.at, e.at - gapOld_ + gapSource_);
        }
        hi_ = std::max(hi_, e.at + e.removed);
        growth_ += e.inserted - e.removed;
        hasEdit_ = true;
    }

    void openGroup(qsizetype at, qsizetype source) {
        open_ = true;
        lo_ = hi_ = at;
        sourceLo_ = source;
        hasSpan_ = hasEdit_ = false;
        growth_ = 0;
    }

    void closeGroup() {
        if (!open_)
            return;
        open_ = false;
        const bool makesSpan =
            hasSpan_ || kind_.what == EditKind::Replacement || kind_.what == EditKind::Keyword;
        if (makesSpan) {
            RewriteSpan s;
            s.begin = lo_ + delta_;
            s.end = hi_ + delta_ + growth_;
            s.sourceBegin = sourceLo_;
            // The group ends at a span's end, or in the gap after the last
            // span it passed.
            s.sourceEnd = hi_ - gapOld_ + gapSource_;
            if (kind_.what == EditKind::Replacement && hasEdit_) {
                s.kind = RewriteSpan::Kind::Replacement;
                s.row = kind_.row;
            } else if (hasSpan_) {
                s.kind = spanKind_;
                s.row = spanRow_;
            } else {
                s.kind = RewriteSpan::Kind::Keyword;
            }
            out_.push_back(s);
        }
        delta_ += growth_;
    }

    const Spans& spans_;
    std::span<const Edit> edits_;
    EditKind kind_;
    std::size_t nextSpan_ = 0;
    std::size_t nextEdit_ = 0;
    Spans& out_;

    qsizetype delta_ = 0;  // new minus old length, over the groups closed so far
    // The end of the last span passed, in the old text and in the source: in
    // the gap after it, positions map one to one.
    qsizetype gapOld_ = 0;
    qsizetype gapSource_ = 0;

    bool open_ = false;
    qsizetype lo_ = 0;
    qsizetype hi_ = 0;
    qsizetype sourceLo_ = 0;
    qsizetype growth_ = 0;
    bool hasSpan_ = false;
    bool hasEdit_ = false;
    RewriteSpan::Kind spanKind_ = RewriteSpan::Kind::Replacement;
    std::int32_t spanRow_ = -1;
};

// Whether no edit overlaps a span or holds an empty one, and each removes
// something: a row's replacements in text no earlier row touched, as most
// are. The spans are then only moved, and each edit becomes a span of its
// own, as a sweep would make them.
bool editsApart(const Spans& spans, std::span<const Edit> edits) {
    std::size_t i = 0;
    for (const Edit& e : edits) {
        if (e.removed == 0)
            return false;
        while (i < spans.size() && spans[i].end <= e.at)
            ++i;
        if (i < spans.size() && spans[i].begin < e.at + e.removed)
            return false;
    }
    return true;
}

// The spans moved and the edits made replacement spans of `row`, in place:
// merged from the back, so that each span is read before its place is
// written, and nothing is allocated once the list has grown to its size.
void mergeApart(Spans& spans, std::span<const Edit> edits, std::int32_t row) {
    qsizetype delta = 0;  // of the edits not yet passed, walking back
    for (const Edit& e : edits)
        delta += e.inserted - e.removed;
    std::size_t unmoved = spans.size();
    spans.resize(spans.size() + edits.size());
    std::size_t free = spans.size();
    const auto moveSpansAfter = [&](qsizetype at) {
        for (; unmoved > 0 && spans[unmoved - 1].begin > at; --unmoved) {
            RewriteSpan s = spans[unmoved - 1];
            s.begin += delta;
            s.end += delta;
            spans[--free] = s;
        }
    };
    for (std::size_t k = edits.size(); k-- > 0;) {
        const Edit& e = edits[k];
        moveSpansAfter(e.at);
        delta -= e.inserted - e.removed;
        // In the gap after the last span before the edit, positions in the
        // old text and in the source map one to one.
        const qsizetype gapOld = unmoved > 0 ? spans[unmoved - 1].end : 0;
        const qsizetype gapSource = unmoved > 0 ? spans[unmoved - 1].sourceEnd : 0;
        RewriteSpan s;
        s.begin = e.at + delta;
        s.end = s.begin + e.inserted;
        s.sourceBegin = e.at - gapOld + gapSource;
        s.sourceEnd = e.at + e.removed - gapOld + gapSource;
        s.row = row;
        s.kind = RewriteSpan::Kind::Replacement;
        spans[--free] = s;
    }
}

}  // namespace

void sweptEdits(Spans& spans, std::span<const Edit> edits, EditKind kind) {
    Spans out;
    Sweep(spans, edits, kind, out).run();
    spans.swap(out);
}

void applyEdits(Spans& spans, std::span<const Edit> edits, EditKind kind) {
    if (edits.empty())
        return;
    if (kind.what == EditKind::Replacement && editsApart(spans, edits)) {
        mergeApart(spans, edits, kind.row);
        return;
    }
    // The list before a sweep is the room of the thread's next one: a rewrite
    // sweeps a short list for every row it applies, and allocates nothing for
    // it. A long text's list is let go.
    thread_local Spans room;
    Sweep(spans, edits, kind, room).run();
    spans.swap(room);
    constexpr std::size_t kKeptRoom = 4096;
    if (room.capacity() > kKeptRoom)
        room = Spans();
}

namespace {

// Where `word` stands in `text` from `from` on, or -1. Its first unit is
// searched for alone, which Qt does many units at a stroke: an article
// seldom holds the '&' or '<' that the markup this looks for opens with.
qsizetype indexOfWord(QStringView text, QStringView word, qsizetype from) {
    for (qsizetype at = text.indexOf(word.front(), from); at >= 0;
         at = text.indexOf(word.front(), at + 1)) {
        if (text.sliced(at).startsWith(word))
            return at;
    }
    return -1;
}

}  // namespace

void replaceAllCarrying(QString& text, QStringView from, QStringView to, Spans* spans) {
    if (from.isEmpty() || indexOfWord(text, from, 0) < 0)
        return;
    if (!spans) {
        text.replace(from.toString(), to.toString());
        return;
    }
    std::vector<Edit> edits;
    for (qsizetype at = indexOfWord(text, from, 0); at >= 0;
         at = indexOfWord(text, from, at + from.size()))
        edits.push_back({at, from.size(), to.size()});
    if (edits.empty())
        return;
    text.replace(from.toString(), to.toString());
    applyEdits(*spans, edits, {});
}

QString withCrLfBreaksCarrying(QString text, Spans& spans) {
    std::vector<Edit> edits;
    forEachLineBreak(text, [&](qsizetype at, qsizetype size) {
        if (size == 1)  // a CR before a lone LF, an LF after a lone CR
            edits.push_back({text[at] == u'\n' ? at : at + 1, 0, 1});
    });
    applyEdits(spans, edits, {EditKind::LineBreak});
    return withCrLfBreaks(std::move(text));
}

void appendShifted(Spans& to, const Spans& from, qsizetype offset, qsizetype sourceOffset) {
    for (RewriteSpan s : from) {
        s.begin += offset;
        s.end += offset;
        s.sourceBegin += sourceOffset;
        s.sourceEnd += sourceOffset;
        to.push_back(s);
    }
}

QString replayed(QStringView source, QStringView text, const Spans& spans) {
    QString out;
    qsizetype at = 0;
    for (const RewriteSpan& s : spans) {
        out += source.mid(at, s.sourceBegin - at);
        out += text.mid(s.begin, s.size());
        at = s.sourceEnd;
    }
    out += source.mid(at);
    return out;
}

RewriteFigures figuresOf(const Spans& spans, qsizetype length, qsizetype keywordInsertions) {
    RewriteFigures figures;
    // The rows applied, counted once each: sorted in the room of the
    // thread's last count rather than hashed a node each.
    thread_local std::vector<std::int32_t> rows;
    rows.clear();
    for (const RewriteSpan& s : spans) {
        figures.changedUnits += s.size();
        if (s.kind == RewriteSpan::Kind::Replacement) {
            ++figures.replacements;
            rows.push_back(s.row);
        }
    }
    std::sort(rows.begin(), rows.end());
    figures.entries = qsizetype(std::unique(rows.begin(), rows.end()) - rows.begin());
    figures.keywords = keywordInsertions;
    figures.length = length;
    return figures;
}

}  // namespace zv::rewrite
