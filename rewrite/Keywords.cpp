#include "rewrite/Keywords.h"

#include "rewrite/Substitution.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv::rewrite {

namespace {

constexpr char16_t kComma = u'\uFF0C';

// The text as a list of chunks, so that many insertions into a long article
// each move a chunk, not the whole text. Commas inside a protected stretch
// (not at its end) are barred: an insertion after one would split it.
class ChunkedText {
public:
    ChunkedText(QStringView text, const std::vector<TextRange>& protectedStretches) {
        for (qsizetype at = 0; at < text.size(); at += kChunk)
            chunks_.push_back({text.mid(at, kChunk).toString(), {}});
        for (const TextRange& stretch : protectedStretches)
            for (qsizetype at = stretch.begin; at + 1 < stretch.end; ++at)
                if (text[at] == kComma)
                    chunks_[std::size_t(at / kChunk)].barred.push_back(at % kChunk);
    }

    // Inserts `what` right after the first "，" at or after `offset` that is
    // not barred. Returns where it went, or -1 when there is no such comma.
    qsizetype insertAfterCommaFrom(qsizetype offset, QStringView what) {
        std::size_t c = 0;
        qsizetype before = 0;  // the length of the chunks before c
        while (c < chunks_.size() && offset >= chunks_[c].text.size()) {
            offset -= chunks_[c].text.size();
            before += chunks_[c++].text.size();
        }
        for (; c < chunks_.size(); before += chunks_[c++].text.size(), offset = 0) {
            const qsizetype found = chunks_[c].freeCommaFrom(offset);
            if (found >= 0) {
                chunks_[c].insert(found + 1, what);
                splitIfLarge(c);
                return before + found + 1;
            }
        }
        return -1;
    }

    QString joined() const {
        std::vector<QString> texts;
        texts.reserve(chunks_.size());
        for (const Chunk& chunk : chunks_)
            texts.push_back(chunk.text);
        return concatenated(texts);
    }

private:
    static constexpr qsizetype kChunk = 1024;

    struct Chunk {
        QString text;
        std::vector<qsizetype> barred;  // ascending

        qsizetype freeCommaFrom(qsizetype offset) const {
            for (qsizetype found; (found = text.indexOf(QChar(kComma), offset)) >= 0;
                 offset = found + 1)
                if (!std::binary_search(barred.begin(), barred.end(), found))
                    return found;
            return -1;
        }
        void insert(qsizetype at, QStringView what) {
            text.insert(at, what);
            for (qsizetype& b : barred)
                if (b >= at)
                    b += what.size();
        }
    };

    void splitIfLarge(std::size_t c) {
        Chunk& chunk = chunks_[c];
        if (chunk.text.size() <= 4 * kChunk)
            return;
        const qsizetype half = chunk.text.size() / 2;
        Chunk tail{chunk.text.mid(half), {}};
        chunk.text.truncate(half);
        const auto firstOfTail = std::lower_bound(chunk.barred.begin(), chunk.barred.end(), half);
        for (auto b = firstOfTail; b != chunk.barred.end(); ++b)
            tail.barred.push_back(*b - half);
        chunk.barred.erase(firstOfTail, chunk.barred.end());
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(c) + 1, std::move(tail));
    }

    std::vector<Chunk> chunks_;
};

const QString& chooseKeyword(const KeywordRows& rows, RandomSource& random) {
    for (;;) {
        const KeywordRow& row = rows[std::size_t(random.below(int(rows.size())))];
        if (!trimSpaces(row.keyword).isEmpty())
            return row.keyword;
    }
}

// Three digits 0 to 8 read as one number, drawn again until it lies in 1..U.
qsizetype drawPosition(qsizetype commas, RandomSource& random) {
    for (;;) {
        qsizetype r = 0;
        for (int digit = 0; digit < 3; ++digit)
            r = r * 10 + random.below(9);
        if (r != 0 && r <= commas)
            return r;
    }
}

}  // namespace

bool anyKeyword(const KeywordRows& rows) {
    for (const auto& row : rows)
        if (!trimSpaces(row.keyword).isEmpty())
            return true;
    return false;
}

int insertionCount(qsizetype commas, double frequency) {
    if (commas < 2)
        return 0;
    if (!(frequency >= 1))  // below 1, or not a number
        frequency = 1;
    return int(std::floor(double(commas) / frequency)) + 1;
}

void KeywordInsertions::note(qsizetype at, qsizetype length) {
    ++count;
    // The blocks inserted so far, in the text as it is now: the new one joins
    // a block it touches or falls into, or starts one of its own.
    qsizetype before = 0;  // inserted ahead of `at`
    std::size_t b = 0;
    for (; b < blocks_.size() && blocks_[b].now + blocks_[b].length < at; ++b)
        before += blocks_[b].length;
    if (b < blocks_.size() && blocks_[b].now <= at) {
        blocks_[b].length += length;
    } else {
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(b), Block{at, at - before, length});
    }
    for (std::size_t later = b + 1; later < blocks_.size(); ++later)
        blocks_[later].now += length;
}

std::vector<Edit> KeywordInsertions::edits() const {
    std::vector<Edit> edits;
    for (const Block& block : blocks_)
        edits.push_back({block.before, 0, block.length});
    return edits;
}

QString insertKeyword(QStringView text, const KeywordRows& rows, double frequency,
                      RandomSource& random, KeywordInsertions* made,
                      const std::vector<TextRange>& protectedStretches) {
    const QString& keyword = chooseKeyword(rows, random);
    const std::vector<QStringView> pieces = clausesOf(text);
    const qsizetype commas = qsizetype(pieces.size()) - 1;
    const int count = insertionCount(commas, frequency);
    if (count == 0)
        return text.toString();

    // offsetBefore[r]: the length of the first r pieces, commas not counted.
    std::vector<qsizetype> offsetBefore(pieces.size() + 1, 0);
    for (std::size_t p = 0; p < pieces.size(); ++p)
        offsetBefore[p + 1] = offsetBefore[p] + pieces[p].size();

    const QString inserted = keyword + QChar(kComma);
    ChunkedText out(text, protectedStretches);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = out.insertAfterCommaFrom(
            offsetBefore[std::size_t(drawPosition(commas, random))], inserted);
        if (made && at >= 0)
            made->note(at, inserted.size());
    }
    return out.joined();
}

QString keywordLink(QStringView keyword, QStringView link) {
    return QStringLiteral("<a href=") + link + QStringLiteral(" target=_blank>") + keyword +
           QStringLiteral("</a>");
}

QString withKeywordLinks(QString text, const KeywordRows& rows) {
    for (const auto& row : rows) {
        const QString keyword = trimSpaces(row.keyword);
        const QString link = trimSpaces(row.link);
        if (!keyword.isEmpty() && !link.isEmpty())
            text.replace(keyword, keywordLink(keyword, link));
    }
    return text;
}

}  // namespace zv::rewrite
