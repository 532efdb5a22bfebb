#include "rewrite/Substitution.h"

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
    for (const QString& word : words_)
        for (QChar c : word)
            isBarrier_[c.unicode()] = false;
}

SubstitutionLibrary::~SubstitutionLibrary() = default;

// Per-word bookkeeping that outlives one pass, so the passes over many
// clauses do not each clear arrays as long as the library: an entry counts only
// when its stamp is the current pass's.
struct SubstitutionLibrary::Scratch {
    explicit Scratch(std::size_t words)
        : blockedStamp(words, 0), queuedStamp(words, 0), queuedRow(words, -1) {}

    std::uint32_t pass = 0;
    std::vector<std::uint32_t> blockedStamp;  // the word occurs in the guard
    std::vector<std::uint32_t> queuedStamp;
    std::vector<std::int32_t> queuedRow;  // the word's row waiting in the queue
    // Blocks in which each word was seen, with repeats; a superset of where it is now.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> seenIn;
};

// One substitution pass. The text is cut into blocks at runs of barrier code
// units; every occurrence of every word lies inside one block, now and after
// any replacement, so a row rewrites and rescans only the blocks that hold its
// word.
struct SubstitutionLibrary::Pass {
    const SubstitutionLibrary& lib;
    Scratch& s;
    std::vector<QString> pieces;  // barrier runs and blocks, in text order
    std::vector<bool> isBlock;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> queue;
    AhoCorasick::State guard = AhoCorasick::kRoot;

    Pass(const SubstitutionLibrary& library, Scratch& scratch, QStringView text)
        : lib(library), s(scratch) {
        ++s.pass;
        s.seenIn.clear();
        cut(text);
        appendToGuard(u" ");
        for (std::size_t b = 0; b < pieces.size(); ++b)
            if (isBlock[b])
                scan(static_cast<std::int32_t>(b), -1);
    }

    void cut(QStringView text) {
        qsizetype start = 0;
        while (start < text.size()) {
            const bool block = !lib.isBarrier_[text[start].unicode()];
            qsizetype end = start + 1;
            while (end < text.size() && lib.isBarrier_[text[end].unicode()] != block)
                ++end;
            pieces.push_back(text.mid(start, end - start).toString());
            isBlock.push_back(block);
            start = end;
        }
    }

    bool blocked(std::int32_t w) const { return s.blockedStamp[w] == s.pass; }
    std::int32_t queuedRow(std::int32_t w) const {
        return s.queuedStamp[w] == s.pass ? s.queuedRow[w] : -1;
    }

    void appendToGuard(QStringView text) {
        for (QChar c : text) {
            guard = lib.automaton_.next(guard, c.unicode());
            lib.automaton_.forEachWordEndingIn(guard, [&](int w) { s.blockedStamp[w] = s.pass; });
        }
    }

    // Finds the words in a block and queues, for each, its first row after `after`.
    void scan(std::int32_t block, std::int32_t after) {
        lib.automaton_.forEachMatch(pieces[block], [&](int w, qsizetype) {
            auto& blocks = s.seenIn[w];
            if (blocks.empty() || blocks.back() != block)
                blocks.push_back(block);
            queueNextRow(w, after);
        });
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

    // The blocks that hold the word now, each once.
    std::vector<std::int32_t> blocksHolding(std::int32_t w) {
        auto it = s.seenIn.find(w);
        if (it == s.seenIn.end())
            return {};
        auto& blocks = it->second;
        std::sort(blocks.begin(), blocks.end());
        blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
        const QString& word = lib.words_[w];
        std::erase_if(blocks, [&](std::int32_t b) { return !pieces[b].contains(word); });
        return blocks;
    }

    void applyRow(std::int32_t row) {
        const std::int32_t w = lib.wordOfRow_[row];
        s.queuedStamp[w] = 0;
        if (blocked(w))
            return;
        const std::vector<std::int32_t> blocks = blocksHolding(w);
        if (blocks.empty())
            return;
        const auto& replacement = lib.rows_[row].contentKey;
        if (!replacement)
            throw MissingReplacementError(lib.words_[w]);
        for (std::int32_t b : blocks)
            pieces[b].replace(lib.words_[w], *replacement);
        appendToGuard(*replacement);
        appendToGuard(u" ");
        for (std::int32_t b : blocks)
            scan(b, row);
    }

    QString run() {
        while (!queue.empty()) {
            const std::int32_t row = queue.top();
            queue.pop();
            applyRow(row);
        }
        QString out;
        qsizetype size = 0;
        for (const QString& piece : pieces)
            size += piece.size();
        out.reserve(size);
        for (const QString& piece : pieces)
            out += piece;
        return out;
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
