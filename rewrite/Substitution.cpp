#include "rewrite/Substitution.h"

#include "util/Text.h"

#include <QHash>
#include <algorithm>
#include <queue>
#include <unordered_map>

namespace zv::rewrite {

namespace {
constexpr char16_t kClauseComma = u'\uFF0C';
}  // namespace

std::vector<QStringView> clausesOf(QStringView text) {
    std::vector<QStringView> clauses;
    if (text.isEmpty())
        return clauses;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == kClauseComma) {
            clauses.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    clauses.push_back(text.mid(start));
    return clauses;
}

SubstitutionLibrary::SubstitutionLibrary(std::vector<store::ContentRow> rows)
    : rows_(std::move(rows)), isBarrier_(0x10000, true) {
    QHash<QString, std::int32_t> idOfWord;
    wordOfRow_.reserve(rows_.size());
    for (const auto& row : rows_) {
        if (!row.conText || row.conText->isEmpty()) {
            wordOfRow_.push_back(-1);
            continue;
        }
        auto it = idOfWord.find(*row.conText);
        if (it == idOfWord.end()) {
            it = idOfWord.insert(*row.conText, std::int32_t(words_.size()));
            words_.push_back(*row.conText);
        }
        wordOfRow_.push_back(it.value());
    }

    // Rows of each word, ascending, in one flat array.
    rowsOfWordStart_.assign(words_.size() + 1, 0);
    for (std::int32_t w : wordOfRow_)
        if (w >= 0)
            ++rowsOfWordStart_[w + 1];
    for (std::size_t w = 0; w < words_.size(); ++w)
        rowsOfWordStart_[w + 1] += rowsOfWordStart_[w];
    rowsOfWord_.assign(rowsOfWordStart_.back(), 0);
    std::vector<std::int32_t> filled(words_.size(), 0);
    for (std::size_t r = 0; r < wordOfRow_.size(); ++r)
        if (const std::int32_t w = wordOfRow_[r]; w >= 0)
            rowsOfWord_[rowsOfWordStart_[w] + filled[w]++] = static_cast<std::int32_t>(r);

    std::vector<QStringView> views(words_.begin(), words_.end());
    automaton_ = AhoCorasick(views);
    longestWordWith_.assign(0x10000, 0);
    for (const QString& word : words_) {
        longestWord_ = std::max(longestWord_, word.size());
        for (QChar c : word) {
            isBarrier_[c.unicode()] = false;
            auto& longest = longestWordWith_[c.unicode()];
            longest = std::uint8_t(std::clamp<qsizetype>(word.size(), longest, 255));
        }
    }
}

SubstitutionLibrary::~SubstitutionLibrary() = default;

qsizetype SubstitutionLibrary::longestWordOverlapping(QStringView replacement) const {
    // A new occurrence has at least one code unit of a non-empty replacement
    // in it; next to an empty one it may be any word.
    if (replacement.isEmpty())
        return longestWord_;
    qsizetype longest = 1;
    for (QChar c : replacement)
        longest = std::max<qsizetype>(longest, longestWordWith_[c.unicode()]);
    return longest == 255 ? longestWord_ : longest;
}

// Per-word bookkeeping that outlives one pass, so the passes over many
// clauses do not each clear or allocate arrays as long as the library: an
// entry counts only when its stamp is the current pass's.
struct SubstitutionLibrary::Scratch {
    explicit Scratch(std::size_t words)
        : blockedStamp(words, 0),
          queuedStamp(words, 0),
          queuedRow(words, -1),
          seenStamp(words, 0),
          seenList(words, 0) {}

    std::uint32_t pass = 0;
    std::vector<std::uint32_t> blockedStamp;  // the word occurs in the guard
    std::vector<std::uint32_t> queuedStamp;
    std::vector<std::int32_t> queuedRow;  // the word's row waiting in the queue
    // Blocks in which each word was seen, with repeats: a superset of where
    // it is now. Lists are reused from pass to pass.
    std::vector<std::uint32_t> seenStamp;
    std::vector<std::uint32_t> seenList;
    std::vector<std::vector<std::int32_t>> seenLists;
    std::size_t listsUsed = 0;
};

namespace {

struct Span {
    qsizetype begin;
    qsizetype end;
};

// Replaces every occurrence of `word` from `first` on, left to right without
// overlap, and records where each replacement now stands.
void replaceAll(QString& text, const QString& word, const QString& replacement, qsizetype first,
                std::vector<Span>& inserted) {
    QString out;
    out.reserve(text.size() + replacement.size() - word.size());
    qsizetype at = 0;
    for (qsizetype found = first; found >= 0; found = text.indexOf(word, at)) {
        out += QStringView(text).mid(at, found - at);
        inserted.push_back({out.size(), out.size() + replacement.size()});
        out += replacement;
        at = found + word.size();
    }
    out += QStringView(text).mid(at);
    text = std::move(out);
}

}  // namespace

// One substitution pass. The text is cut into blocks at runs of barrier code
// units; every occurrence of every word lies inside one block, now and after
// any replacement. A row rewrites only the blocks that hold its word, and
// looks for new occurrences only around the replacements it put in: any
// occurrence that a replacement creates overlaps it.
struct SubstitutionLibrary::Pass {
    const SubstitutionLibrary& lib;
    Scratch& s;
    std::vector<QString> pieces;  // barrier runs and blocks, in text order
    std::vector<bool> isBlock;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> queue;
    AhoCorasick::State guard = AhoCorasick::kRoot;
    std::vector<Span> inserted;

    Pass(const SubstitutionLibrary& library, Scratch& scratch, QStringView text)
        : lib(library), s(scratch) {
        ++s.pass;
        s.listsUsed = 0;
        cut(text);
        appendToGuard(u" ");
        for (std::size_t b = 0; b < pieces.size(); ++b)
            if (isBlock[b])
                scan(static_cast<std::int32_t>(b), 0, pieces[b].size(), -1);
    }

    // The pieces refer to the caller's text until a replacement changes them.
    void cut(QStringView text) {
        qsizetype start = 0;
        while (start < text.size()) {
            const bool block = !lib.isBarrier_[text[start].unicode()];
            qsizetype end = start + 1;
            while (end < text.size() && lib.isBarrier_[text[end].unicode()] != block)
                ++end;
            pieces.push_back(QString::fromRawData(text.data() + start, end - start));
            isBlock.push_back(block);
            start = end;
        }
    }

    bool blocked(std::int32_t w) const { return s.blockedStamp[w] == s.pass; }
    std::int32_t queuedRow(std::int32_t w) const {
        return s.queuedStamp[w] == s.pass ? s.queuedRow[w] : -1;
    }

    std::vector<std::int32_t>* seenIn(std::int32_t w) {
        return s.seenStamp[w] == s.pass ? &s.seenLists[s.seenList[w]] : nullptr;
    }

    void noteSeen(std::int32_t w, std::int32_t block) {
        std::vector<std::int32_t>* blocks = seenIn(w);
        if (!blocks) {
            if (s.listsUsed == s.seenLists.size())
                s.seenLists.emplace_back();
            s.seenStamp[w] = s.pass;
            s.seenList[w] = std::uint32_t(s.listsUsed);
            blocks = &s.seenLists[s.listsUsed++];
            blocks->clear();
        }
        if (blocks->empty() || blocks->back() != block)
            blocks->push_back(block);
    }

    void appendToGuard(QStringView text) {
        for (QChar c : text) {
            guard = lib.automaton_.next(guard, c.unicode());
            lib.automaton_.forEachWordEndingIn(guard, [&](int w) { s.blockedStamp[w] = s.pass; });
        }
    }

    // Finds the words in part of a block and queues, for each, its first row
    // after `after`.
    void scan(std::int32_t block, qsizetype begin, qsizetype end, std::int32_t after) {
        lib.automaton_.forEachMatch(QStringView(pieces[block]).mid(begin, end - begin),
                                    [&](int w, qsizetype) {
                                        noteSeen(w, block);
                                        queueNextRow(w, after);
                                    });
    }

    // Scans around each replacement just put into a block, far enough on
    // both sides to take in any word that overlaps it.
    void scanAroundInserted(std::int32_t block, qsizetype reach, std::int32_t after) {
        const qsizetype size = pieces[block].size();
        qsizetype begin = -1, end = -1;
        for (const Span& span : inserted) {
            const qsizetype from = std::max<qsizetype>(0, span.begin - reach);
            const qsizetype to = std::min(size, span.end + reach);
            if (begin >= 0 && from <= end) {
                end = to;  // overlapping windows are scanned as one
                continue;
            }
            if (begin >= 0)
                scan(block, begin, end, after);
            begin = from;
            end = to;
        }
        if (begin >= 0)
            scan(block, begin, end, after);
    }

    void queueNextRow(std::int32_t w, std::int32_t after) {
        if (queuedRow(w) > after || blocked(w))
            return;
        const auto* begin = lib.rowsOfWord_.data() + lib.rowsOfWordStart_[w];
        const auto* end = lib.rowsOfWord_.data() + lib.rowsOfWordStart_[w + 1];
        const auto* next = std::upper_bound(begin, end, after);
        if (next == end)
            return;
        s.queuedStamp[w] = s.pass;
        s.queuedRow[w] = *next;
        queue.push(*next);
    }

    struct Holding {
        std::int32_t block;
        qsizetype first;  // where the word first occurs in it
    };

    // The blocks that hold the word now, each once.
    std::vector<Holding> blocksHolding(std::int32_t w) {
        std::vector<Holding> holding;
        std::vector<std::int32_t>* blocks = seenIn(w);
        if (!blocks)
            return holding;
        std::sort(blocks->begin(), blocks->end());
        blocks->erase(std::unique(blocks->begin(), blocks->end()), blocks->end());
        const QString& word = lib.words_[w];
        std::erase_if(*blocks, [&](std::int32_t b) {
            const qsizetype first = pieces[b].indexOf(word);
            if (first >= 0)
                holding.push_back({b, first});
            return first < 0;
        });
        return holding;
    }

    void applyRow(std::int32_t row) {
        const std::int32_t w = lib.wordOfRow_[row];
        s.queuedStamp[w] = 0;
        if (blocked(w))
            return;
        const std::vector<Holding> holding = blocksHolding(w);
        if (holding.empty())
            return;
        const auto& replacement = lib.rows_[row].contentKey;
        if (!replacement)
            throw MissingReplacementError(lib.words_[w]);
        appendToGuard(*replacement);
        appendToGuard(u" ");
        const qsizetype reach = lib.longestWordOverlapping(*replacement) - 1;
        for (const Holding& h : holding) {
            inserted.clear();
            replaceAll(pieces[h.block], lib.words_[w], *replacement, h.first, inserted);
            scanAroundInserted(h.block, reach, row);
        }
    }

    QString run() {
        while (!queue.empty()) {
            const std::int32_t row = queue.top();
            queue.pop();
            applyRow(row);
        }
        return concatenated(pieces);
    }
};

QString SubstitutionLibrary::substitute(QStringView text) const {
    if (automaton_.empty())
        return text.toString();
    Scratch scratch(words_.size());
    return Pass(*this, scratch, text).run();
}

QString SubstitutionLibrary::substituteClauses(QStringView text) const {
    QString out;
    out.reserve(text.size());
    Scratch scratch(words_.size());
    bool first = true;
    for (QStringView clause : clausesOf(text)) {
        if (!first)
            out += kClauseComma;
        first = false;
        out += automaton_.empty() ? clause.toString() : Pass(*this, scratch, clause).run();
    }
    return out;
}

}  // namespace zv::rewrite
