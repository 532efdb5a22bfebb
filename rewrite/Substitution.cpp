#include "rewrite/Substitution.h"

#include "util/Text.h"

#include <QHash>
#include <algorithm>
#include <deque>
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
          firstSeen(words, -1),
          lastSeen(words, -1) {}

    std::uint32_t pass = 0;
    std::vector<std::uint32_t> blockedStamp;  // the word occurs in the guard
    std::vector<std::uint32_t> queuedStamp;
    std::vector<std::int32_t> queuedRow;  // the word's row waiting in the queue
    // The chunks in which each word was seen, with repeats: a superset of
    // where it is now. One list per word, linked through one pool.
    struct Link {
        std::int32_t chunk;
        std::int32_t next;
    };
    std::vector<std::uint32_t> seenStamp;
    std::vector<std::int32_t> firstSeen;
    std::vector<std::int32_t> lastSeen;
    // Blocks of links: growing never copies the ones there.
    std::deque<Link> links;
    std::vector<std::int32_t> chunkMark;  // the last row that looked at each chunk
};

namespace {

struct Span {
    qsizetype begin;
    qsizetype end;
};

// Replaces every occurrence of `word` from `first` on, left to right without
// overlap, and records where each replacement now stands. A replacement as
// long as its word is written over it in place.
void replaceAll(QString& text, const QString& word, const QString& replacement, qsizetype first,
                std::vector<Span>& inserted) {
    if (word.size() == replacement.size()) {
        for (qsizetype found = first; found >= 0; found = text.indexOf(word, found + word.size())) {
            std::copy(replacement.cbegin(), replacement.cend(), text.begin() + found);
            inserted.push_back({found, found + replacement.size()});
        }
        return;
    }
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

// Chunks are at least this long, ending just after a barrier code unit: the
// bookkeeping per chunk stays small beside its text, and a replacement
// copies no more than its chunk.
constexpr qsizetype kChunkLength = 96;

}  // namespace

// One substitution pass. The text is cut into chunks just after barrier code
// units; every occurrence of every word lies inside one chunk, now and after
// any replacement, since a replacement never touches a barrier. A row
// rewrites only the chunks that hold its word, and looks for new occurrences
// only around the replacements it put in: any occurrence that a replacement
// creates overlaps it.
struct SubstitutionLibrary::Pass {
    const SubstitutionLibrary& lib;
    Scratch& s;
    std::vector<QString> chunks;  // in text order; unchanged ones refer to the text
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> queue;
    AhoCorasick::State guard = AhoCorasick::kRoot;
    std::vector<Span> inserted;
    bool changed = false;

    Pass(const SubstitutionLibrary& library, Scratch& scratch, QStringView text)
        : lib(library), s(scratch) {
        ++s.pass;
        s.links.clear();
        cut(text);
        s.chunkMark.assign(chunks.size(), -1);
        appendToGuard(u" ");
        for (std::size_t c = 0; c < chunks.size(); ++c)
            scan(static_cast<std::int32_t>(c), 0, chunks[c].size(), -1);
    }

    // The chunks refer to the caller's text until a replacement changes them.
    void cut(QStringView text) {
        chunks.reserve(std::size_t(text.size() / kChunkLength + 1));
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = std::min(text.size(), start + kChunkLength);
            while (end < text.size() && !lib.isBarrier_[text[end - 1].unicode()])
                ++end;
            chunks.push_back(QString::fromRawData(text.data() + start, end - start));
            start = end;
        }
    }

    bool blocked(std::int32_t w) const { return s.blockedStamp[w] == s.pass; }
    std::int32_t queuedRow(std::int32_t w) const {
        return s.queuedStamp[w] == s.pass ? s.queuedRow[w] : -1;
    }

    void noteSeen(std::int32_t w, std::int32_t chunk) {
        const auto link = static_cast<std::int32_t>(s.links.size());
        if (s.seenStamp[w] != s.pass) {
            s.seenStamp[w] = s.pass;
            s.firstSeen[w] = link;
        } else if (s.links[std::size_t(s.lastSeen[w])].chunk == chunk) {
            return;
        } else {
            s.links[std::size_t(s.lastSeen[w])].next = link;
        }
        s.links.push_back({chunk, -1});
        s.lastSeen[w] = link;
    }

    void appendToGuard(QStringView text) {
        for (QChar c : text) {
            guard = lib.automaton_.next(guard, c.unicode());
            lib.automaton_.forEachWordEndingIn(guard, [&](int w) { s.blockedStamp[w] = s.pass; });
        }
    }

    // Finds the words in part of a chunk and queues, for each, its first row
    // after `after`.
    void scan(std::int32_t chunk, qsizetype begin, qsizetype end, std::int32_t after) {
        lib.automaton_.forEachMatch(QStringView(chunks[std::size_t(chunk)]).mid(begin, end - begin),
                                    [&](int w, qsizetype) { noteOccurrence(w, chunk, after); });
    }

    void noteOccurrence(std::int32_t w, std::int32_t chunk, std::int32_t after) {
        if (blocked(w))
            return;
        noteSeen(w, chunk);
        queueNextRow(w, after);
    }

    // Scans around each replacement just put into a chunk, far enough on
    // both sides to take in any word that overlaps it. Only occurrences that
    // overlap a replacement are new: the others were there before, and are
    // noted already.
    void scanAroundInserted(std::int32_t chunk, qsizetype reach, std::int32_t after) {
        const qsizetype size = chunks[std::size_t(chunk)].size();
        qsizetype begin = -1, end = -1;
        auto scanWindow = [&] {
            lib.automaton_.forEachMatch(
                QStringView(chunks[std::size_t(chunk)]).mid(begin, end - begin),
                [&](int w, qsizetype matchEnd) {
                    matchEnd += begin;
                    if (overlapsInserted(matchEnd - lib.words_[w].size(), matchEnd))
                        noteOccurrence(w, chunk, after);
                });
        };
        for (const Span& span : inserted) {
            const qsizetype from = std::max<qsizetype>(0, span.begin - reach);
            const qsizetype to = std::min(size, span.end + reach);
            if (begin >= 0 && from <= end) {
                end = to;  // overlapping windows are scanned as one
                continue;
            }
            if (begin >= 0)
                scanWindow();
            begin = from;
            end = to;
        }
        if (begin >= 0)
            scanWindow();
    }

    bool overlapsInserted(qsizetype begin, qsizetype end) const {
        const auto after = std::upper_bound(
            inserted.begin(), inserted.end(), begin,
            [](qsizetype position, const Span& span) { return position < span.end; });
        return after != inserted.end() && after->begin < end;
    }

    void queueNextRow(std::int32_t w, std::int32_t after) {
        if (queuedRow(w) > after)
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
        std::int32_t chunk;
        qsizetype first;  // where the word first occurs in it
    };

    // The chunks that hold the word now, each once. The word's list keeps
    // only those, in the order they were found.
    std::vector<Holding> chunksHolding(std::int32_t w, std::int32_t row) {
        std::vector<Holding> holding;
        if (s.seenStamp[w] != s.pass)
            return holding;
        const QString& word = lib.words_[w];
        std::int32_t kept = -1;
        for (std::int32_t link = s.firstSeen[w]; link >= 0;
             link = s.links[std::size_t(link)].next) {
            const std::int32_t chunk = s.links[std::size_t(link)].chunk;
            if (s.chunkMark[std::size_t(chunk)] == row)
                continue;  // seen twice
            s.chunkMark[std::size_t(chunk)] = row;
            const qsizetype first = chunks[std::size_t(chunk)].indexOf(word);
            if (first < 0)
                continue;
            holding.push_back({chunk, first});
            if (kept < 0)
                s.firstSeen[w] = link;
            else
                s.links[std::size_t(kept)].next = link;
            kept = link;
        }
        if (kept < 0) {
            s.seenStamp[w] = 0;  // seen nowhere any more
        } else {
            s.links[std::size_t(kept)].next = -1;
            s.lastSeen[w] = kept;
        }
        return holding;
    }

    void applyRow(std::int32_t row) {
        const std::int32_t w = lib.wordOfRow_[row];
        s.queuedStamp[w] = 0;
        if (blocked(w))
            return;
        const std::vector<Holding> holding = chunksHolding(w, row);
        if (holding.empty())
            return;
        const auto& replacement = lib.rows_[row].contentKey;
        if (!replacement)
            throw MissingReplacementError(lib.words_[w]);
        appendToGuard(*replacement);
        appendToGuard(u" ");
        const qsizetype reach = lib.longestWordOverlapping(*replacement) - 1;
        changed = true;
        for (const Holding& h : holding) {
            inserted.clear();
            replaceAll(chunks[std::size_t(h.chunk)], lib.words_[w], *replacement, h.first,
                       inserted);
            scanAroundInserted(h.chunk, reach, row);
        }
    }

    // Applies the rows; afterwards the chunks hold the text. Returns whether
    // any replacement was made.
    bool run() {
        while (!queue.empty()) {
            const std::int32_t row = queue.top();
            queue.pop();
            applyRow(row);
        }
        s.links.clear();  // before the joined text is made beside the chunks
        return changed;
    }

    void appendTo(QString& out) const {
        for (const QString& chunk : chunks)
            out += chunk;
    }
};

QString SubstitutionLibrary::substitute(const QString& text) const {
    if (automaton_.empty())
        return text;
    Scratch scratch(words_.size());
    Pass pass(*this, scratch, text);
    // An article the library leaves alone is handed back, not copied.
    return pass.run() ? concatenated(pass.chunks) : text;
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
        if (automaton_.empty()) {
            out += clause;
            continue;
        }
        Pass pass(*this, scratch, clause);
        pass.run();
        pass.appendTo(out);
    }
    return out;
}

}  // namespace zv::rewrite
