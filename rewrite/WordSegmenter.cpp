#include "rewrite/WordSegmenter.h"

#include "util/ProgramFolder.h"
#include "util/Threads.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>

namespace zv::rewrite {

namespace {

// Below this many code units a part, a thread costs more than it saves.
constexpr qsizetype kUnitsPerThread = 16 * 1024;
// ICU counts positions in 32 bits.
constexpr qsizetype kMaxPartUnits = std::numeric_limits<std::int32_t>::max();

// The characters jieba segments with its dictionary (its re_han_default).
bool inBlock(char16_t c) {
    if (c >= 0x4E00 && c <= 0x9FD5)
        return true;
    if (c >= 0x80)
        return false;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '#' || c == '&' || c == '.' || c == '_' || c == '%' || c == '-';
}

// The boundaries of jieba's dictionary route, asked for in ascending order
// as ICU gives its own: each run of characters that jieba segments is routed
// when the first position in it is asked for, so only one run's route is
// held at a time. Everywhere else jieba cuts between every two characters.
//
// jieba then joins again letters and digits that the route leaves one a
// word; ICU never cuts between two of them, so that is left out here.
class DictionaryRoute {
public:
    DictionaryRoute(const SegmentDictionary& dictionary, QStringView text)
        : dictionary_(dictionary), text_(text) {}

    bool allows(qsizetype position) {
        if (position >= text_.size())
            return true;
        while (position >= blockEnd_)
            nextBlock();
        return position <= blockStart_ || cuts_[std::size_t(position - blockStart_)];
    }

private:
    void nextBlock() {
        qsizetype start = blockEnd_;
        while (start < text_.size() && !inBlock(text_[start].unicode()))
            ++start;
        qsizetype end = start;
        while (end < text_.size() && inBlock(text_[end].unicode()))
            ++end;
        blockStart_ = start;
        blockEnd_ = end;
        if (end - start > 1)
            route(text_.sliced(start, end - start));
    }

    // jieba's max-probability route: from the end backwards, the best score
    // from each position on and where the word it starts with ends.
    void route(QStringView block) {
        const auto n = std::size_t(block.size());
        score_.resize(n + 1);
        wordEnd_.resize(n + 1);
        score_[n] = 0;
        for (std::size_t x = n; x-- > 0;)
            choose(block, x);
        cuts_.assign(n + 1, 0);
        for (std::size_t x = 0; x < n; x = wordEnd_[x])
            cuts_[x] = 1;
    }

    // The word from x that the route takes, among the dictionary's words
    // that start there; ties go to the longer, as Python's max over (score,
    // end) pairs does. A character that starts no word is a word.
    void choose(QStringView block, std::size_t x) {
        double best = -std::numeric_limits<double>::infinity();
        std::size_t bestEnd = 0;
        SegmentDictionary::State s = dictionary_.start(block[x].unicode());
        for (std::size_t i = x; s != SegmentDictionary::kNone;) {
            if (dictionary_.isWord(s)) {
                const double value = dictionary_.logProbability(s) + score_[i + 1];
                if (value >= best) {
                    best = value;
                    bestEnd = i + 1;
                }
            }
            if (++i == std::size_t(block.size()))
                break;
            s = i == x + 1 ? dictionary_.start(block[x].unicode(), block[i].unicode())
                           : dictionary_.next(s, block[i].unicode());
        }
        if (bestEnd == 0) {
            best = dictionary_.unknownLogProbability() + score_[x + 1];
            bestEnd = x + 1;
        }
        score_[x] = best;
        wordEnd_[x] = std::uint32_t(bestEnd);
    }

    const SegmentDictionary& dictionary_;
    QStringView text_;
    qsizetype blockStart_ = 0;
    qsizetype blockEnd_ = 0;
    std::vector<double> score_;
    std::vector<std::uint32_t> wordEnd_;
    std::vector<std::uint8_t> cuts_;  // by position in the block
};

// Sets bits of a bitset in ascending order. A word of the bitset may be
// shared with the neighbouring part on another thread, so each is or-ed in
// whole and atomically, once all its bits are known.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint64_t>& words) : words_(words) {}
    ~BitWriter() { flush(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    void set(qsizetype position) {
        const auto word = std::size_t(position) / 64;
        if (word != word_) {
            flush();
            word_ = word;
        }
        bits_ |= std::uint64_t(1) << (position % 64);
    }

private:
    void flush() {
        if (bits_)
            std::atomic_ref(words_[word_]).fetch_or(bits_, std::memory_order_relaxed);
        bits_ = 0;
    }

    std::vector<std::uint64_t>& words_;
    std::size_t word_ = 0;
    std::uint64_t bits_ = 0;
};

// Where the parts of a text begin, and its end: each part but the first
// begins after a line break.
std::vector<qsizetype> partStarts(QStringView text, unsigned threads) {
    const qsizetype parts =
        std::clamp<qsizetype>(text.size() / kUnitsPerThread, 1, qsizetype(threadsFor(threads)));
    std::vector<qsizetype> starts{0};
    for (qsizetype p = 1; p < parts; ++p) {
        const qsizetype lineBreak =
            text.indexOf(u'\n', std::max(starts.back(), text.size() / parts * p));
        if (lineBreak < 0 || lineBreak + 1 >= text.size())
            break;
        starts.push_back(lineBreak + 1);
    }
    starts.push_back(text.size());
    return starts;
}

SegmenterError icuFailure(UErrorCode status) {
    return SegmenterError(QStringLiteral("无法按词替换：系统的 ICU 库不能为中文分词（%1）。")
                              .arg(QString::fromLatin1(u_errorName(status))));
}

// ICU's view of a stretch of UTF-16, without a copy.
struct Utf16Text {
    UText text = UTEXT_INITIALIZER;
    Utf16Text(QStringView part, UErrorCode& status) {
        utext_openUChars(&text, part.utf16(), part.size(), &status);
    }
    ~Utf16Text() { utext_close(&text); }
    Utf16Text(const Utf16Text&) = delete;
    Utf16Text& operator=(const Utf16Text&) = delete;
};

}  // namespace

// The prototype is cloned for each part: an ICU iterator serves one thread.
struct WordSegmenter::Icu {
    std::unique_ptr<icu::BreakIterator> prototype;
    std::mutex lock;

    std::unique_ptr<icu::BreakIterator> iterator() {
        const std::lock_guard hold(lock);
        return std::unique_ptr<icu::BreakIterator>(prototype->clone());
    }
};

WordSegmenter::WordSegmenter(const QString& dictionaryFile, const QString& phraseFile)
    : dictionary_(dictionaryFile),
      phrases_(phraseFile.isEmpty() ? nullptr : std::make_unique<SegmentDictionary>(phraseFile)),
      icu_(std::make_unique<Icu>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu_->prototype.reset(
        icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    if (U_FAILURE(status) || !icu_->prototype)
        throw icuFailure(status);
}

WordSegmenter::~WordSegmenter() = default;

WordBoundaries WordSegmenter::boundaries(QStringView text, unsigned threads) const {
    WordBoundaries out(text.size());
    const std::vector<qsizetype> starts = partStarts(text, threads);
    const std::size_t parts = starts.size() - 1;
    // A damaged dictionary met by a thread is reported by this one.
    std::vector<std::exception_ptr> failures(parts);
    runParts(parts, [&](std::size_t p) {
        try {
            segmentPart(text.sliced(starts[p], starts[p + 1] - starts[p]), starts[p], out);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    });
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return out;
}

void WordSegmenter::segmentPart(QStringView part, qsizetype offset, WordBoundaries& out) const {
    if (part.size() > kMaxPartUnits)
        throw SegmenterError(
            QStringLiteral("无法按词替换：文章中有一行超过 %1 个字符。").arg(kMaxPartUnits));
    const std::unique_ptr<icu::BreakIterator> iterator = icu_->iterator();
    UErrorCode status = U_ZERO_ERROR;
    Utf16Text text(part, status);
    iterator->setText(&text.text, status);
    if (U_FAILURE(status))
        throw icuFailure(status);
    DictionaryRoute route(dictionary_, part);
    std::optional<DictionaryRoute> phraseRoute;
    if (phrases_)
        phraseRoute.emplace(*phrases_, part);
    BitWriter bits(out.bits_);
    for (std::int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next())
        if (route.allows(p) && (!phraseRoute || phraseRoute->allows(p)))
            bits.set(offset + p);
}

std::shared_ptr<const WordSegmenter> programSegmenter(const QString& programFolder) {
    static std::mutex guard;
    static std::shared_ptr<const WordSegmenter> kept;
    const QString dictionary = segmentDictionaryPath(programFolder);
    const std::lock_guard lock(guard);
    if (!kept || kept->dictionaryFile() != dictionary)
        kept = std::make_shared<const WordSegmenter>(dictionary, segmentPhrasesPath(programFolder));
    return kept;
}

}  // namespace zv::rewrite
