#include "rewrite/Substitution.h"

#include "util/Text.h"
#include "util/Threads.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zv::rewrite {

namespace {

constexpr char16_t kClauseComma = u'\uFF0C';
// Below this many code units a part, a thread costs more than it saves.
constexpr qsizetype kUnitsPerThread = 16 * 1024;
// How much text the threads of a first scan take on in one round.
constexpr qsizetype kUnitsPerRound = 4 * 1024 * 1024;
// Chunks are at least this long, ending just after a barrier code unit: the
// bookkeeping per chunk stays small beside its text, and a replacement
// copies, and a row searches, no more than its chunk. Every row that applies
// searches each chunk that holds its word: shorter chunks than 96 units
// (two lines of a Chinese article) cost fewer instructions in all.
constexpr qsizetype kChunkLength = 48;
// A stretch up to this long, as most clauses are, is one chunk: a pass over
// one chunk keeps no lists of where words were seen.
constexpr qsizetype kOneChunk = 128;
// The bookkeeping of a text longer than this is let go when the pass ends.
constexpr qsizetype kLongText = 1600 * 1024;

}  // namespace

std::vector<QStringView> clausesOf(QStringView text) {
    std::vector<QStringView> clauses;
    if (text.isEmpty())
        return clauses;
    qsizetype start = 0;
    for (qsizetype comma; (comma = text.indexOf(kClauseComma, start)) >= 0; start = comma + 1)
        clauses.push_back(text.sliced(start, comma - start));
    clauses.push_back(text.sliced(start));
    return clauses;
}

ProtectedWords::ProtectedWords(QStringList words) : words_(std::move(words)) {
    if (!words_.isEmpty())
        automaton_ = std::make_shared<const AhoCorasick>(
            std::vector<QStringView>(words_.begin(), words_.end()));
}

std::vector<TextRange> ProtectedWords::stretchesIn(QStringView text) const {
    std::vector<TextRange> stretches;
    if (!automaton_ || text.isEmpty())
        return stretches;
    automaton_->forEachMatch(text, [&](int w, qsizetype end) {
        stretches.push_back({end - words_[w].size(), end});
    });
    std::sort(stretches.begin(), stretches.end(),
              [](const TextRange& a, const TextRange& b) { return a.begin < b.begin; });
    std::vector<TextRange> joined;
    for (const TextRange& s : stretches) {
        if (!joined.empty() && s.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, s.end);
        else
            joined.push_back(s);
    }
    return joined;
}

namespace {

struct Holding {
    std::int32_t chunk;
    qsizetype first;  // where the word first occurs in it
    bool alone;       // it occurs there nowhere else
    // Rewriting by words: where the occurrences to replace are, in
    // Scratch::aligned.
    std::size_t alignedBegin = 0;
    std::size_t alignedEnd = 0;
};

}  // namespace

// Per-word bookkeeping that outlives one pass, so the passes over many
// clauses do not each clear or allocate arrays as long as the library. The
// pass's own lists live here too, so that they keep their room from clause to
// clause.
struct SubstitutionLibrary::Scratch {
    // A list that grows in blocks of a fixed size, so that finding an item
    // is a shift and a mask. Clearing keeps the first block only.
    template <typename T>
    class BlockList {
    public:
        static_assert(std::is_trivially_copyable_v<T>);
        std::size_t size() const { return size_; }
        T& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
        void push_back(const T& item) {
            if ((size_ >> kShift) == blocks_.size())
                blocks_.push_back(std::make_unique_for_overwrite<T[]>(kMask + 1));
            (*this)[size_++] = item;
        }
        // Room for `size` items, those beyond the old size to be written
        // before they are read.
        void growTo(std::size_t size) {
            while (blocks_.size() << kShift < size)
                blocks_.push_back(std::make_unique_for_overwrite<T[]>(kMask + 1));
            size_ = std::max(size_, size);
        }
        void clear() {
            if (blocks_.size() > 1)
                blocks_.resize(1);
            size_ = 0;
        }

    private:
        static constexpr unsigned kShift = 12;
        static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::size_t size_ = 0;
    };

    explicit Scratch(std::size_t wordCount) : slotOf(wordCount) {}

    // All zero, and obtained zeroed from the system: a large library's table
    // is mapped pages that a pass touches only for the words it meets, so a
    // short article never pays for the whole library.
    template <typename T>
    class ZeroedArray {
    public:
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        explicit ZeroedArray(std::size_t n)
            : data_(static_cast<T*>(n ? std::calloc(n, sizeof(T)) : nullptr)), size_(n) {
            if (n && !data_)
                throw std::bad_alloc();
        }
        ~ZeroedArray() { std::free(data_); }
        ZeroedArray(const ZeroedArray&) = delete;
        ZeroedArray& operator=(const ZeroedArray&) = delete;
        T& operator[](std::size_t i) { return data_[i]; }
        std::size_t size() const { return size_; }

    private:
        T* data_;
        std::size_t size_;
    };

    enum Flag : std::uint8_t {
        kBlocked = 1,     // the word occurs in the guard
        kQueued = 2,      // its row queuedRow waits in the queue
        kSeen = 4,        // seen holds where it was seen
        kCounted = 8,     // its occurrences inside words are counted
        kNotedMore = 16,  // in one chunk, more than one occurrence noted since the bound was placed
    };
    enum Known : std::uint8_t {
        kRowsKnown = 1,
        kReplacementKnown = 2,
        kRowChecked = 4,
    };
    static constexpr std::int32_t kRowNotTaken = -2;

    // A word met by the passes, in the order first met: the words of an
    // article lie together in a short table, however far apart the library
    // keeps them, and what the image says of them is looked up once. Only
    // what every occurrence found reads is here, in half a cache line; the
    // rest lies in WordFromImage, read when the word's row comes.
    struct Word {
        std::int32_t id;
        std::uint32_t pass;  // the pass that flags and seen belong to
        std::int32_t queuedRow;
        std::int32_t length;    // of its text; 0 until taken from the image
        std::int32_t firstRow;  // checked, or -1: none; kRowNotTaken until taken
        // Where the word was seen in the pass (kSeen), by the kind of pass.
        union {
            // Over many chunks: the chunks in which it was seen, with
            // repeats, a superset of where it is now. One list per word,
            // linked through one pool.
            struct {
                std::int32_t first;
                std::int32_t last;
            } links;
            // Over one chunk: a bound no occurrence starts before, as the
            // chunk stood after `edits` of the pass's edits, and whether
            // more than one occurrence was noted since the word was last
            // seen nowhere (kNotedMore): none is ever missed, so with one
            // noted, the one at the bound is the only one there is.
            struct {
                std::int32_t at;
                std::uint32_t edits;
            } bound;
        } seen;
        std::uint8_t flags;  // of pass; none for any other
    };
    static_assert(sizeof(Word) <= 32);

    // What the image says of a word met, taken once (known), at the same
    // place in fromImage as the word in met.
    struct WordFromImage {
        const std::int32_t* rows;  // the word's rows, ascending
        const QChar* text;
        // The row of the word applied last, and what applying it takes.
        const QChar* replacement;
        std::uint32_t rowCount;
        std::int32_t replacementLength;
        std::int32_t appliedRow;
        std::int32_t checkedRow;           // a row found to be the word's (kRowChecked)
        std::uint32_t wordsInReplacement;  // where their places start in wordsInReplacements
        std::uint32_t wordsInReplacementCount;
        std::uint8_t known;
    };

    // Beyond this many words met (or four times as many places of words in
    // replacements), the table starts again when the lease ends, so that a
    // long stream of articles does not keep every word it ever met.
    static constexpr std::size_t kKeptWords = 16384;

    // The bookkeeping of `w` for the current pass, met now if not before.
    // The table of slots is never cleared: a slot counts when the word there
    // is the one that points to it. Inline: every occurrence found asks.
    [[gnu::always_inline]] Word& word(std::int32_t w) {
        const std::uint32_t slot = slotOf[std::size_t(w)];
        if (slot < met.size() && met[slot].id == w)
            return touch(slot);
        return meet(w);
    }

    [[gnu::noinline]] Word& meet(std::int32_t w) {
        slotOf[std::size_t(w)] = std::uint32_t(met.size());
        fromImage.emplace_back();
        Word& entry = met.emplace_back();
        entry.id = w;
        entry.pass = pass;
        entry.firstRow = kRowNotTaken;
        return entry;
    }

    std::uint32_t placeOf(const Word& word) const { return std::uint32_t(&word - met.data()); }
    WordFromImage& fromImageOf(const Word& word) { return fromImage[placeOf(word)]; }

    // The bookkeeping of the word at a place in met, for the current pass.
    Word& touch(std::uint32_t slot) {
        Word& entry = met[slot];
        if (entry.pass != pass) {
            entry.pass = pass;
            entry.flags = 0;
        }
        return entry;
    }

    // Lets go of the words met once they are more than a spare should keep,
    // their room with them.
    void forgetWordsBeyondKept() {
        if (met.size() <= kKeptWords && wordsInReplacements.size() <= 4 * kKeptWords)
            return;
        met = {};
        fromImage = {};
        wordsInReplacements = {};
    }

    // A new pass: no word has flags in it.
    void nextPass() {
        if (++pass == 0) {  // the stamps have come round: none may count
            for (Word& entry : met)
                entry.pass = 0;
            pass = 1;
        }
    }

    struct Link {
        std::int32_t chunk;
        std::int32_t next;
    };
    // A chunk the first scan saw a word in, the word by its place in met.
    struct Finding {
        std::uint32_t word;
        std::int32_t chunk;
    };

    // A replacement of another length than its word in a pass over one
    // chunk, placed as the chunk stood just before it.
    struct OneChunkEdit {
        std::int32_t begin;
        std::int32_t end;    // of the word it replaced
        std::int32_t shift;  // the replacement's length less the word's
    };

    std::uint32_t pass = 0;
    ZeroedArray<std::uint32_t> slotOf;  // where each word is in met
    std::vector<Word> met;
    std::vector<WordFromImage> fromImage;
    std::vector<std::uint32_t> wordsInReplacements;  // places in met, a run for each Word
    // In blocks: growing never copies the links there, which for a long
    // article run to a few bytes for each code unit.
    BlockList<Link> links;
    std::vector<Finding> firstFindings;
    std::vector<std::int32_t> chunkMark;  // the last row that looked at each chunk
    std::vector<OneChunkEdit> oneChunkEdits;

    std::vector<QString> chunks;
    std::vector<qsizetype> chunkStart;  // where each chunk began in the pass's text
    std::vector<char> frozen;           // the chunk is a protected stretch, never touched
    std::vector<Spans> chunkSpans;      // what replacements put into each chunk, when asked
    // Rewriting by words: the boundaries of each chunk a replacement changed,
    // a flag for each position; empty while the chunk is the text's own.
    std::vector<std::vector<std::uint8_t>> chunkBoundaries;
    std::vector<qsizetype> aligned;  // occurrences that stand as words, per holding chunk
    // The rows to apply, each with the place of its word in met: those the
    // first scan queued, sorted once, the lowest last; and a heap of those
    // queued since, the lowest on top.
    std::vector<std::uint64_t> firstRows;
    std::vector<std::uint64_t> queue;
    std::vector<TextRange> inserted;
    std::vector<Edit> edits;
    std::vector<Holding> holding;
};

// Bookkeeping of ended passes, kept for later ones: at most one for each
// processor, as more are never at work at once on their own, and only that
// of texts of ordinary length, whose lists beside the table are small.
class SubstitutionLibrary::ScratchPool {
public:
    // Room for every spare from the start: handing one back, from a
    // destructor, never allocates.
    ScratchPool() { spare_.reserve(kept_); }

    // The spare this thread handed back last, if it is still here: its
    // tables are in this processor's caches, where another thread's are not.
    std::unique_ptr<Scratch> take() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty())
            return nullptr;
        const auto own = std::find_if(spare_.begin(), spare_.end(), [](const Spare& spare) {
            return spare.handedBackBy == std::this_thread::get_id();
        });
        const auto taken = own != spare_.end() ? own : spare_.end() - 1;
        std::unique_ptr<Scratch> scratch = std::move(taken->scratch);
        spare_.erase(taken);
        return scratch;
    }
    void giveBack(std::unique_ptr<Scratch> scratch) {
        if (scratch->chunks.capacity() > std::size_t(kLongText / kChunkLength))
            return;
        scratch->chunks.clear();  // they may hold the text
        scratch->forgetWordsBeyondKept();
        const std::lock_guard lock(mutex_);
        if (spare_.size() < kept_)
            spare_.push_back(Spare{std::move(scratch), std::this_thread::get_id()});
    }

private:
    struct Spare {
        std::unique_ptr<Scratch> scratch;
        std::thread::id handedBackBy;
    };

    // Asked of the system once, not at the end of every pass.
    const std::size_t kept_ = allowedProcessors();
    std::mutex mutex_;
    std::vector<Spare> spare_;
};

// The bookkeeping of one pass or run of passes: a spare one, or a fresh one
// when none is spare, handed back at the end.
class SubstitutionLibrary::ScratchLease {
public:
    explicit ScratchLease(const SubstitutionLibrary& library)
        : pool_(*library.spareScratch_), scratch_(pool_.take()) {
        if (!scratch_)
            scratch_ = std::make_unique<Scratch>(library.image_->wordCount());
    }
    ~ScratchLease() { pool_.giveBack(std::move(scratch_)); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() { return *scratch_; }

private:
    ScratchPool& pool_;
    std::unique_ptr<Scratch> scratch_;
};

SubstitutionLibrary::SubstitutionLibrary(const std::vector<store::ContentRow>& rows)
    : SubstitutionLibrary(LibraryImage::compile(rows)) {}

SubstitutionLibrary::SubstitutionLibrary(std::shared_ptr<const LibraryImage> image)
    : image_(std::move(image)),
      automaton_(image_->automaton()),
      spareScratch_(std::make_unique<ScratchPool>()) {}

SubstitutionLibrary::~SubstitutionLibrary() = default;

namespace {

#ifdef __SSE2__
// The places among the eight from `at` where a word may start: its first
// unit `first`, and when it has two or more, `second` after it. Two bits a
// place, the lowest for `at`.
unsigned placesAt(const char16_t* at, __m128i first, __m128i second, bool pair) {
    const __m128i here =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first);
    if (!pair)
        return unsigned(_mm_movemask_epi8(here));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(here, _mm_cmpeq_epi16(after, second))));
}
#endif

// Where `word` next occurs in `text` from `from` on, or -1. Words are a few
// code units and chunks a hundred or so: the library's search costs a call
// and its setting up for each, more than the search itself. Here eight
// places at a time are tried on the word's first two units, inline.
qsizetype findWord(QStringView text, QStringView word, qsizetype from) {
    const char16_t* const units = text.utf16();
    const char16_t* const wanted = word.utf16();
    const qsizetype length = word.size();
    const qsizetype last = text.size() - length;
    const auto restMatches = [&](qsizetype p, qsizetype known) {
        return std::equal(wanted + known, wanted + length, units + p + known);
    };
#ifdef __SSE2__
    // Eight places take nine units (eight for a word of one); the last eight
    // places of a text of nine or more are tried together, those before
    // `from` left out.
    constexpr qsizetype kPlaces = 8;
    if (text.size() > kPlaces && from <= last) {
        const bool pair = length >= 2;
        const __m128i first = _mm_set1_epi16(static_cast<short>(wanted[0]));
        const __m128i second = _mm_set1_epi16(static_cast<short>(wanted[pair ? 1 : 0]));
        const qsizetype lastBlock = text.size() - kPlaces - (pair ? 1 : 0);
        for (qsizetype block = from; block <= last; block += kPlaces) {
            const qsizetype at = std::min(block, lastBlock);
            unsigned places = placesAt(units + at, first, second, pair) >> (2 * (block - at));
            for (; places; places &= places - 1, places &= places - 1) {
                const qsizetype p = block + std::countr_zero(places) / 2;
                if (p > last)
                    return -1;
                if (restMatches(p, pair ? 2 : 1))
                    return p;
            }
        }
        return -1;
    }
#endif
    for (; from <= last; ++from)
        if (units[from] == wanted[0] && restMatches(from, 1))
            return from;
    return -1;
}

// Replaces every occurrence of `word` in the chunk that holds it, left to
// right without overlap, and records where each replacement now stands
// (`inserted` starts empty). The occurrences are found once, before any is
// replaced. A replacement as long as its word is written over it in place;
// any other makes a new text, allocated at its size: a long article holds
// most of its chunks rewritten at once.
void replaceAll(QString& text, QStringView word, QStringView replacement, const Holding& holding,
                std::vector<TextRange>& inserted) {
    for (qsizetype found = holding.first; found >= 0;
         found = holding.alone ? -1 : findWord(text, word, found + word.size()))
        inserted.push_back({found, found + word.size()});
    const qsizetype shift = replacement.size() - word.size();
    if (shift == 0) {
        for (const TextRange& span : inserted)
            std::copy(replacement.begin(), replacement.end(), text.begin() + span.begin);
        return;
    }
    QString out(text.size() + qsizetype(inserted.size()) * shift, Qt::Uninitialized);
    QChar* to = out.data();
    qsizetype at = 0;
    for (TextRange& span : inserted) {
        to = std::copy(text.cbegin() + at, text.cbegin() + span.begin, to);
        at = span.end;
        span = {to - out.data(), to - out.data() + replacement.size()};
        to = std::copy(replacement.begin(), replacement.end(), to);
    }
    std::copy(text.cbegin() + at, text.cend(), to);
    text = std::move(out);
}

}  // namespace

// One substitution pass. The text is cut into chunks just after barrier code
// units; every occurrence of every word lies inside one chunk, now and after
// any replacement, since a replacement never touches a barrier. A row
// rewrites only the chunks that hold its word, and looks for new occurrences
// only around the replacements it put in: any occurrence that a replacement
// creates overlaps it.
struct SubstitutionLibrary::Pass {
    const SubstitutionLibrary& lib;
    const LibraryImage& image;
    const LibraryImage::Reach reach;
    Scratch& s;
    std::vector<QString>& chunks;  // in text order; unchanged ones refer to the text
    std::vector<TextRange>& inserted;
    AhoCorasick::State guard = AhoCorasick::kRoot;
    bool changed = false;
    bool tracking = false;
    bool applying = false;  // the first scan is over, the rows are being applied
    bool linking = false;   // the words' chunks are laid out, and new ones linked on
    // Rewriting by words: the boundaries of a text the pass's text is part
    // of, from `boundaryOffset` on; null for the plain way.
    const WordBoundaries* boundaries = nullptr;
    qsizetype boundaryOffset = 0;
    qsizetype skipped = 0;  // occurrences left alone inside words

    // `frozen`: the protected stretches of the text, sorted and disjoint.
    Pass(const SubstitutionLibrary& library, Scratch& scratch, QStringView text,
         std::span<const TextRange> frozen, bool track, unsigned threads = 1,
         const WordBoundaries* wordBoundaries = nullptr, qsizetype wordBoundaryOffset = 0)
        : lib(library),
          image(*library.image_),
          reach(library.image_->reach()),
          s(scratch),
          chunks(scratch.chunks),
          inserted(scratch.inserted),
          tracking(track),
          boundaries(wordBoundaries),
          boundaryOffset(wordBoundaryOffset) {
        s.nextPass();
        s.links.clear();
        s.firstFindings.clear();
        s.oneChunkEdits.clear();
        s.firstRows.clear();
        s.queue.clear();
        chunks.clear();
        s.chunkStart.clear();
        s.frozen.clear();
        cut(text, frozen);
        s.chunkMark.assign(chunks.size(), -1);
        if (boundaries) {
            for (std::vector<std::uint8_t>& own : s.chunkBoundaries)
                own.clear();
            if (s.chunkBoundaries.size() < chunks.size())
                s.chunkBoundaries.resize(chunks.size());
        }
        if (tracking) {
            for (Spans& spans : s.chunkSpans)
                spans.clear();
            if (s.chunkSpans.size() < chunks.size())
                s.chunkSpans.resize(chunks.size());
        }
        if (image.wordsHoldSpaces())
            appendToGuard(u" ");
        const auto parts = std::clamp<qsizetype>(text.size() / kUnitsPerThread, 1, threads);
        if (parts > 1) {
            scanInParts(std::size_t(parts));
            return;
        }
        for (std::size_t c = 0; c < chunks.size(); ++c)
            if (!s.frozen[c])
                scan(static_cast<std::int32_t>(c));
    }

    struct Replacement {
        QStringView text;
        // The places in met of the words in it (none when words hold spaces).
        std::span<const std::uint32_t> words;
    };

    struct Seen {
        std::int32_t word;
        std::int32_t chunk;
    };

    // A word found again in the chunk the last findings are of, looked for
    // among the latest few of them: a word found twice is noted as once, and
    // no table as long as the library is needed to tell.
    static bool foundAlready(const std::vector<Seen>& found, Seen seen) {
        constexpr std::size_t kLookBack = 16;
        const std::size_t stop = found.size() - std::min(found.size(), kLookBack);
        for (std::size_t i = found.size(); i > stop && found[i - 1].chunk == seen.chunk; --i)
            if (found[i - 1].word == seen.word)
                return true;
        return false;
    }

    // The first scan, the automaton's work shared among threads: each finds
    // the words in its share of the chunks, and the findings are then noted
    // in text order, as one scan would have. A long text goes in rounds, so
    // that the findings held at once stay small.
    void scanInParts(std::size_t parts) {
        std::vector<std::vector<Seen>> found(parts);
        // A damaged image met by a thread is reported by this one.
        std::vector<std::exception_ptr> failures(parts);
        auto scanPart = [&](std::size_t p, std::size_t first, std::size_t last) {
            found[p].clear();
            try {
                for (std::size_t c = first; c < last; ++c) {
                    if (s.frozen[c])
                        continue;
                    lib.automaton_.forEachMatch(chunks[c], [&](int w, qsizetype) {
                        const Seen seen{w, std::int32_t(c)};
                        if (!foundAlready(found[p], seen))
                            found[p].push_back(seen);
                    });
                }
            } catch (...) {
                failures[p] = std::current_exception();
            }
        };
        const std::size_t perRound = std::size_t(kUnitsPerRound / kChunkLength);
        for (std::size_t round = 0; round < chunks.size(); round += perRound) {
            const std::size_t end = std::min(chunks.size(), round + perRound);
            auto bound = [&](std::size_t p) { return round + (end - round) * p / parts; };
            runParts(parts, [&](std::size_t p) { scanPart(p, bound(p), bound(p + 1)); });
            for (const auto& failure : failures)
                if (failure)
                    std::rethrow_exception(failure);
            for (const auto& part : found)
                for (const Seen& seen : part)
                    noteOccurrence(state(seen.word), seen.chunk, -1, -1);
        }
    }

    // The chunks refer to the caller's text until a replacement changes them.
    // A protected stretch is a chunk of its own, frozen: no word is looked
    // for in it, so none that overlaps it is ever found.
    void cut(QStringView text, std::span<const TextRange> frozen) {
        chunks.reserve(std::size_t(text.size() / kChunkLength + 1 + 2 * frozen.size()));
        qsizetype start = 0;
        for (const TextRange& range : frozen) {
            cutFree(text, start, range.begin);
            addChunk(text, range.begin, range.end, true);
            start = range.end;
        }
        cutFree(text, start, text.size());
    }

    void cutFree(QStringView text, qsizetype start, qsizetype limit) {
        if (limit - start <= kOneChunk) {
            if (start < limit)
                addChunk(text, start, limit, false);
            return;
        }
        while (start < limit) {
            qsizetype end = std::min(limit, start + kChunkLength);
            while (end < limit && !image.isBarrier(text[end - 1].unicode()))
                ++end;
            addChunk(text, start, end, false);
            start = end;
        }
    }

    void addChunk(QStringView text, qsizetype start, qsizetype end, bool isFrozen) {
        chunks.push_back(QString::fromRawData(text.data() + start, end - start));
        s.chunkStart.push_back(start);
        s.frozen.push_back(isFrozen ? 1 : 0);
    }

    [[gnu::always_inline]] Scratch::Word& state(std::int32_t w) { return s.word(w); }

    // A pass over one chunk, as over most clauses, keeps no lists of where
    // each word was seen: the chunk is all there is.
    bool oneChunk() const { return chunks.size() == 1; }

    // The first scan lists what it finds apart, and the words' links are
    // laid out once it is over, or once the list is long: a text of
    // hundreds of megabytes would otherwise hold its findings twice over.
    // Meanwhile a word's seen.links holds the number of chunks it was seen
    // in, negated, and the last of them, so that a word seen twice in a
    // chunk is listed once.
    static constexpr std::size_t kListedFindings = std::size_t(1) << 20;  // 8 MB
    void noteFirstFinding(Scratch::Word& word, std::int32_t chunk) {
        if (!(word.flags & Scratch::kSeen)) {
            word.flags |= Scratch::kSeen;
            word.seen.links.first = -1;
        } else if (word.seen.links.last == chunk) {
            return;
        } else {
            --word.seen.links.first;
        }
        word.seen.links.last = chunk;
        s.firstFindings.push_back({s.placeOf(word), chunk});
        if (s.firstFindings.size() == kListedFindings)
            layOutFirstFindings();
    }

    // Lays each word's chunks from the first scan side by side in the pool,
    // in the order seen: the walk along them, each time a row of the word
    // comes, then reads memory in order instead of hopping across the pool
    // (with a large library, most of the time of a long text went in those
    // hops). Links added later are linked on behind them.
    void layOutFirstFindings() {
        std::int32_t end = std::int32_t(s.links.size());
        for (const Scratch::Finding& found : s.firstFindings) {
            Scratch::Word& word = s.met[found.word];
            if (word.seen.links.first < 0) {
                const std::int32_t count = -word.seen.links.first;
                word.seen.links.first = end;
                word.seen.links.last = end - 1;  // the last laid out so far
                end += count;
            }
        }
        s.links.growTo(std::size_t(end));
        for (const Scratch::Finding& found : s.firstFindings) {
            Scratch::Word& word = s.met[found.word];
            const std::int32_t at = ++word.seen.links.last;
            s.links[std::size_t(at)] = {found.chunk, -1};
            if (at > word.seen.links.first)
                s.links[std::size_t(at - 1)].next = at;
        }
        // A long list's room is let go: the links hold it all now, and a
        // spare kept for the next pass would keep it for good.
        constexpr std::size_t kKeptFindings = 65536;
        if (s.firstFindings.capacity() > kKeptFindings)
            s.firstFindings = std::vector<Scratch::Finding>();
        s.firstFindings.clear();
        linking = true;
    }

    // `start`: where the occurrence starts in the chunk as it stands now;
    // -1 when not known. Inline in the scans, as the ways it takes are.
    [[gnu::always_inline]] void noteSeen(Scratch::Word& word, std::int32_t chunk, qsizetype start) {
        if (oneChunk())
            noteSeenInOneChunk(word, start);
        else if (!linking)
            noteFirstFinding(word, chunk);
        else
            linkSeen(word, chunk);
    }

    // A chunk a word was seen in since the first scan, linked on behind
    // those it was seen in before.
    void linkSeen(Scratch::Word& word, std::int32_t chunk) {
        const auto link = static_cast<std::int32_t>(s.links.size());
        if (!(word.flags & Scratch::kSeen)) {
            word.flags |= Scratch::kSeen;
            word.seen.links.first = link;
        } else if (s.links[std::size_t(word.seen.links.last)].chunk == chunk) {
            return;
        } else {
            s.links[std::size_t(word.seen.links.last)].next = link;
        }
        s.links.push_back({chunk, -1});
        word.seen.links.last = link;
    }

    // Without spaces in any word, no word spans two parts of the guard, so
    // the words it holds are those in the replacements put into it.
    void block(const Replacement& replacement) {
        if (!image.wordsHoldSpaces()) {
            for (const std::uint32_t slot : replacement.words)
                s.touch(slot).flags |= Scratch::kBlocked;
            return;
        }
        appendToGuard(replacement.text);
        appendToGuard(u" ");
    }

    void appendToGuard(QStringView text) {
        for (QChar c : text) {
            guard = lib.automaton_.next(guard, c.unicode());
            lib.automaton_.forEachWordEndingIn(guard,
                                               [&](int w) { state(w).flags |= Scratch::kBlocked; });
        }
    }

    // The bound under the occurrences is kept: the first noted, lowered
    // by any noted later further left. An occurrence whose start is not
    // known lowers it to the chunk's start and counts as two, so that the
    // word is searched for.
    void noteSeenInOneChunk(Scratch::Word& word, qsizetype start) {
        if (!(word.flags & Scratch::kSeen)) {
            word.flags &= ~Scratch::kNotedMore;
            word.flags |= Scratch::kSeen;
            if (start < 0)
                word.flags |= Scratch::kNotedMore;
            placeFirst(word, std::max<qsizetype>(start, 0));
            return;
        }
        word.flags |= Scratch::kNotedMore;
        start = std::max<qsizetype>(start, 0);
        if (start < lowestStartNow(word))
            placeFirst(word, start);
    }

    void placeFirst(Scratch::Word& word, qsizetype start) {
        word.seen.bound.at = std::int32_t(start);
        word.seen.bound.edits = std::uint32_t(s.oneChunkEdits.size());
    }

    // The word's bound in a pass over one chunk, brought through the edits
    // that moved text since it was placed. An occurrence to the right of an
    // edit moves with it; one to its left stays; one across it is gone.
    qsizetype lowestStartNow(Scratch::Word& word) {
        qsizetype at = word.seen.bound.at;
        if (word.seen.bound.edits == s.oneChunkEdits.size())
            return at;
        for (std::size_t e = word.seen.bound.edits; e < s.oneChunkEdits.size(); ++e) {
            const Scratch::OneChunkEdit& edit = s.oneChunkEdits[e];
            if (edit.end <= at)
                at += edit.shift;
            else if (edit.begin < at)
                at = edit.begin;
        }
        placeFirst(word, at);
        return at;
    }

    // Finds the words in a chunk and queues, for each, its first row.
    void scan(std::int32_t chunk) {
        lib.automaton_.forEachMatch(chunks[std::size_t(chunk)], [&](int w, qsizetype end) {
            Scratch::Word& word = state(w);
            noteOccurrence(word, chunk, -1, end - lengthOf(word));
        });
    }

    // Inline in the scans: most words found are met again, and queued already.
    [[gnu::always_inline]] void noteOccurrence(Scratch::Word& word, std::int32_t chunk,
                                               std::int32_t after, qsizetype start) {
        if (word.flags & Scratch::kBlocked)
            return;
        noteSeen(word, chunk, start);
        if (!(word.flags & Scratch::kQueued) || word.queuedRow <= after)
            queueNextRow(word, after);
    }

    // The length of the longest word that holds the code unit, as far as
    // the image tells it.
    qsizetype longestWith(QChar c) const { return reach.longestWith(c.unicode()); }

    // How far before `edge` a word that holds the units on both its sides
    // may start; `edge` itself when no word does. Such a word holds every
    // unit from its start to the edge, each of which must be in a word at
    // least that long, and every pair of them must be in some word.
    qsizetype earliestStartAcross(QStringView chunk, qsizetype edge) const {
        qsizetype longest = longestWith(chunk[edge]);
        qsizetype start = edge;
        for (; start > 0; --start) {
            longest = std::min(longest, longestWith(chunk[start - 1]));
            if (longest < edge - start + 2 ||
                !reach.mayHoldPair(chunk[start - 1].unicode(), chunk[start].unicode()))
                break;
        }
        return start;
    }
    // How far after `edge` such a word may end; `edge` when no word does.
    qsizetype latestEndAcross(QStringView chunk, qsizetype edge) const {
        qsizetype longest = longestWith(chunk[edge - 1]);
        qsizetype end = edge;
        for (; end < chunk.size(); ++end) {
            longest = std::min(longest, longestWith(chunk[end]));
            if (longest < end - edge + 2 ||
                !reach.mayHoldPair(chunk[end - 1].unicode(), chunk[end].unicode()))
                break;
        }
        return end;
    }

    // Where in a chunk a word that overlaps the span, and is not wholly
    // inside it, may lie; empty when nowhere. Such a word crosses one of the
    // span's edges, and on the side of an edge no word crosses it ends at the
    // span. A word across an empty span crosses both its edges.
    TextRange windowAround(QStringView chunk, const TextRange& span) const {
        const bool inside = span.begin > 0 && span.end < chunk.size();
        const qsizetype from = span.begin > 0 && span.begin < chunk.size()
                                   ? earliestStartAcross(chunk, span.begin)
                                   : span.begin;
        const qsizetype to =
            span.end > 0 && span.end < chunk.size() ? latestEndAcross(chunk, span.end) : span.end;
        const bool left = from < span.begin;
        const bool right = to > span.end;
        if (span.begin == span.end ? !(inside && left && right) : !(left || right))
            return {0, 0};
        return {from, to};
    }

    // Scans around each replacement just put into a chunk, far enough on
    // both sides to take in any word that overlaps it. Only occurrences that
    // overlap a replacement are new: the others were there before, and are
    // noted already. Words wholly inside a replacement are in the guard.
    void scanAroundInserted(std::int32_t chunk, std::int32_t after) {
        const QStringView text(chunks[std::size_t(chunk)]);
        qsizetype begin = -1, end = -1;
        auto scanWindow = [&] {
            lib.automaton_.forEachMatch(text.mid(begin, end - begin),
                                        [&](int w, qsizetype matchEnd) {
                                            matchEnd += begin;
                                            Scratch::Word& word = state(w);
                                            const qsizetype start = matchEnd - lengthOf(word);
                                            if (overlapsInserted(start, matchEnd))
                                                noteOccurrence(word, chunk, after, start);
                                        });
        };
        for (const TextRange& span : inserted) {
            const auto [from, to] = windowAround(text, span);
            if (from == to)
                continue;
            if (begin >= 0 && from <= end) {  // overlapping windows are scanned as one
                begin = std::min(begin, from);
                end = std::max(end, to);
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
            [](qsizetype position, const TextRange& span) { return position < span.end; });
        return after != inserted.end() && after->begin < end;
    }

    // The queue holds each row with the place of its word among those met,
    // so that applying it looks neither the row nor the word up again.
    // Before the rows are applied, a word's next row is its first.
    void queueNextRow(Scratch::Word& word, std::int32_t after) {
        if ((word.flags & Scratch::kQueued) && word.queuedRow > after)
            return;
        const std::int32_t next = nextRow(word, after);
        if (next < 0)
            return;
        word.flags |= Scratch::kQueued;
        word.queuedRow = next;
        const std::uint64_t queued = std::uint64_t(std::uint32_t(next)) << 32 | s.placeOf(word);
        if (!applying) {
            s.firstRows.push_back(queued);
            return;
        }
        s.queue.push_back(queued);
        std::push_heap(s.queue.begin(), s.queue.end(), std::greater<>());
    }

    // The word's first row after `after`, checked; -1 when none. Its first
    // row is kept beside what every scan reads: a word is queued at its
    // first row in every pass that finds it, and a word a replacement
    // brings in mostly so too.
    std::int32_t nextRow(Scratch::Word& word, std::int32_t after) {
        if (word.firstRow == Scratch::kRowNotTaken)
            word.firstRow = checkedRowAfter(word, -1);
        if (word.firstRow > after || word.firstRow < 0)
            return word.firstRow;
        return checkedRowAfter(word, after);
    }
    std::int32_t checkedRowAfter(Scratch::Word& word, std::int32_t after) {
        const std::span<const std::int32_t> rows = rowsOf(word);
        const auto next = std::upper_bound(rows.begin(), rows.end(), after);
        if (next == rows.end())
            return -1;
        checkQueued(word, rows, next, after);
        return *next;
    }

    // What the image says of a word, taken once for all the passes of a
    // lease: the image never changes under them.
    std::span<const std::int32_t> rowsOf(Scratch::Word& word) {
        Scratch::WordFromImage& taken = s.fromImageOf(word);
        if (!(taken.known & Scratch::kRowsKnown)) {
            const std::span<const std::int32_t> rows = image.rowsOfWord(word.id);
            taken.rows = rows.data();
            taken.rowCount = std::uint32_t(rows.size());
            taken.known |= Scratch::kRowsKnown;
        }
        return {taken.rows, taken.rowCount};
    }
    // Every occurrence found asks: inline, and its text is not touched.
    [[gnu::always_inline]] qsizetype lengthOf(Scratch::Word& word) {
        return word.length != 0 ? word.length : textOf(word).size();
    }
    QStringView textOf(Scratch::Word& word) {
        Scratch::WordFromImage& taken = s.fromImageOf(word);
        if (word.length == 0) {
            const QStringView text = image.string(word.id);
            if (text.isEmpty())
                throwDamaged("an empty word");  // it would be found everywhere, forever
            taken.text = text.data();
            word.length = std::int32_t(text.size());
        }
        return {taken.text, word.length};
    }

    // The replacement of one of the word's rows, taken once while the word
    // keeps being replaced by the same row; the words in it are met then,
    // and kept by their places. The word is given by its place in met, which
    // the words met here may move.
    Replacement replacementOf(std::uint32_t slot, std::int32_t row) {
        if (!(s.fromImage[slot].known & Scratch::kReplacementKnown) ||
            s.fromImage[slot].appliedRow != row)
            takeReplacement(slot, row);
        const Scratch::WordFromImage& taken = s.fromImage[slot];
        return {QStringView(taken.replacement, taken.replacementLength),
                std::span(s.wordsInReplacements)
                    .subspan(taken.wordsInReplacement, taken.wordsInReplacementCount)};
    }
    void takeReplacement(std::uint32_t slot, std::int32_t row) {
        const LibraryImage::Row& entry = image.rows()[std::size_t(row)];
        if (entry.replacement < -1)
            throwDamaged("a replacement number below -1");
        if (entry.replacement < 0)
            throw MissingReplacementError(textOf(s.met[slot]).toString());
        const QStringView text = image.string(entry.replacement);
        const std::span<const std::int32_t> words = image.wordsHoldSpaces()
                                                        ? std::span<const std::int32_t>()
                                                        : image.wordsIn(entry.replacement);
        const auto first = std::uint32_t(s.wordsInReplacements.size());
        for (const std::int32_t w : words) {
            if (std::uint32_t(w) >= image.wordCount())
                throwDamaged("a word of a replacement beyond the words");
            s.wordsInReplacements.push_back(s.placeOf(state(w)));
        }
        Scratch::WordFromImage& taken = s.fromImage[slot];
        taken.replacement = text.data();
        taken.replacementLength = std::int32_t(text.size());
        taken.wordsInReplacement = first;
        taken.wordsInReplacementCount = std::uint32_t(words.size());
        taken.appliedRow = row;
        taken.known |= Scratch::kReplacementKnown;
    }

    // The queue ends because a row only ever queues rows after itself: the
    // word's rows must ascend around where they were searched. The row must
    // also be one of the word's, so that applyRow can take its word as it is.
    // That a row is the word's is looked up once, far off in the table of
    // rows, not at each occurrence.
    void checkQueued(Scratch::Word& word, std::span<const std::int32_t> rows,
                     std::span<const std::int32_t>::iterator next, std::int32_t after) const {
        if (*next <= after || (next != rows.begin() && *(next - 1) > after) ||
            (next + 1 != rows.end() && *(next + 1) <= *next))
            throwDamaged("the rows of a word out of order");
        Scratch::WordFromImage& taken = s.fromImageOf(word);
        if ((taken.known & Scratch::kRowChecked) && taken.checkedRow == *next)
            return;
        if (std::size_t(std::uint32_t(*next)) >= image.rows().size() ||
            image.rows()[std::size_t(*next)].word != word.id)
            throwDamaged("a row of a word that is not the word's");
        taken.checkedRow = *next;
        taken.known |= Scratch::kRowChecked;
    }

    // The chunks that hold the word now, each once, into s.holding. The
    // word's list keeps only those, in the order they were found.
    void findChunksHolding(Scratch::Word& word, std::int32_t row) {
        std::vector<Holding>& holding = s.holding;
        holding.clear();
        if (!(word.flags & Scratch::kSeen))
            return;
        const QStringView text = textOf(word);
        if (oneChunk()) {
            findInOneChunk(word, text);
            return;
        }
        std::int32_t kept = -1;
        for (std::int32_t link = word.seen.links.first; link >= 0;
             link = s.links[std::size_t(link)].next) {
            const std::int32_t chunk = s.links[std::size_t(link)].chunk;
            if (s.chunkMark[std::size_t(chunk)] == row)
                continue;  // seen twice
            s.chunkMark[std::size_t(chunk)] = row;
            const qsizetype first = findWord(chunks[std::size_t(chunk)], text, 0);
            if (first < 0)
                continue;
            holding.push_back({chunk, first, false});
            if (kept < 0)
                word.seen.links.first = link;
            else
                s.links[std::size_t(kept)].next = link;
            kept = link;
        }
        if (kept < 0) {
            word.flags &= ~Scratch::kSeen;  // seen nowhere any more
        } else {
            s.links[std::size_t(kept)].next = -1;
            word.seen.links.last = kept;
        }
    }

    // The word's occurrences in a pass over one chunk. Every occurrence
    // is noted, none starts before the bound, and the leftmost is looked for
    // at the bound first: a replacement seldom moves or cuts it. Searched for
    // further only when others were noted.
    void findInOneChunk(Scratch::Word& word, QStringView text) {
        const QString& chunk = chunks.front();
        const qsizetype from = lowestStartNow(word);
        const bool atBound = from + text.size() <= chunk.size() &&
                             std::equal(text.begin(), text.end(), chunk.begin() + from);
        qsizetype first = atBound ? from : -1;
        const bool notedMore = word.flags & Scratch::kNotedMore;
        if (first < 0 && notedMore)
            first = findWord(chunk, text, from);
        if (first < 0) {
            word.flags &= ~Scratch::kSeen;
            return;
        }
        placeFirst(word, first);
        s.holding.push_back({0, first, !notedMore && first == from});
    }

    // The replacements just put into the one chunk of a pass that moved
    // the text after them, in the order made, each placed as the chunk stood
    // before it: the k-th stands now where it stood then, the earlier ones
    // all being to its left.
    void logOneChunkEdits(qsizetype wordLength) {
        for (const TextRange& span : inserted)
            s.oneChunkEdits.push_back({std::int32_t(span.begin),
                                       std::int32_t(span.begin + wordLength),
                                       std::int32_t(span.end - span.begin - wordLength)});
    }

    bool boundaryAt(std::int32_t chunk, qsizetype at) const {
        const std::vector<std::uint8_t>& own = s.chunkBoundaries[std::size_t(chunk)];
        return own.empty() ? boundaries->at(boundaryOffset + s.chunkStart[std::size_t(chunk)] + at)
                           : own[std::size_t(at)];
    }

    // Rewriting by words: the occurrences of the word in each chunk that
    // holds it, taken left to right as a replacement takes them. One that
    // begins and ends at word boundaries is kept and the search goes on after
    // it; one that would cut a word is left, counted (by the word's first row
    // in the pass), and the search goes on one unit later. Returns whether
    // any is kept: only then does the row apply.
    bool findAligned(Scratch::Word& entry) {
        const QStringView word = textOf(entry);
        const bool count = !(entry.flags & Scratch::kCounted);
        entry.flags |= Scratch::kCounted;
        s.aligned.clear();
        for (Holding& h : s.holding) {
            const QStringView text(chunks[std::size_t(h.chunk)]);
            h.alignedBegin = s.aligned.size();
            for (qsizetype at = h.first; at >= 0;) {
                const bool aligned =
                    boundaryAt(h.chunk, at) && boundaryAt(h.chunk, at + word.size());
                if (aligned)
                    s.aligned.push_back(at);
                else
                    skipped += count ? 1 : 0;
                at = h.alone ? -1 : findWord(text, word, at + (aligned ? word.size() : 1));
            }
            h.alignedEnd = s.aligned.size();
        }
        return !s.aligned.empty();
    }

    // Replaces the occurrences found by findAligned in a chunk. The chunk's
    // boundaries follow: the text's own around the replacements, and each
    // replacement one word, bounded at its edges and nowhere inside.
    void replaceAligned(const Holding& h, qsizetype wordLength, QStringView replacement) {
        QString& text = chunks[std::size_t(h.chunk)];
        const std::span<const qsizetype> at(s.aligned.data() + h.alignedBegin,
                                            h.alignedEnd - h.alignedBegin);
        QString out(text.size() + qsizetype(at.size()) * (replacement.size() - wordLength),
                    Qt::Uninitialized);
        std::vector<std::uint8_t> bounds(std::size_t(out.size() + 1), 0);
        const QChar* const source = text.constData();
        QChar* const target = out.data();
        const std::vector<std::uint8_t>& own = s.chunkBoundaries[std::size_t(h.chunk)];
        qsizetype from = 0, to = 0;
        auto copyUpTo = [&](qsizetype end) {
            std::copy(source + from, source + end, target + to);
            if (!own.empty()) {
                std::copy(own.begin() + from, own.begin() + end, bounds.begin() + to);
            } else {
                const qsizetype shift = boundaryOffset + s.chunkStart[std::size_t(h.chunk)];
                for (qsizetype i = from; i < end; ++i)
                    bounds[std::size_t(to + i - from)] = boundaries->at(shift + i);
            }
            to += end - from;
            from = end;
        };
        for (const qsizetype p : at) {
            copyUpTo(p);
            inserted.push_back({to, to + replacement.size()});
            bounds[std::size_t(to)] = 1;
            std::copy(replacement.begin(), replacement.end(), target + to);
            to += replacement.size();
            from = p + wordLength;
        }
        copyUpTo(text.size());
        bounds[std::size_t(to)] = boundaryAt(h.chunk, text.size());
        text = std::move(out);
        s.chunkBoundaries[std::size_t(h.chunk)] = std::move(bounds);
    }

    // A row from the queue, with the place of its word among those met. The
    // word's entry may move once other words are met: it is not held past
    // the guard.
    void applyRow(std::uint64_t queued) {
        const auto row = std::int32_t(queued >> 32);
        const auto slot = std::uint32_t(queued);
        Scratch::Word& entry = s.met[slot];
        entry.flags &= ~Scratch::kQueued;
        if (entry.flags & Scratch::kBlocked)
            return;
        findChunksHolding(entry, row);
        if (s.holding.empty() || (boundaries && !findAligned(entry)))
            return;
        const QStringView word = textOf(entry);
        const Replacement replacement = replacementOf(slot, row);
        block(replacement);
        changed = true;
        for (const Holding& h : s.holding) {
            inserted.clear();
            if (boundaries)
                replaceAligned(h, word.size(), replacement.text);
            else
                replaceAll(chunks[std::size_t(h.chunk)], word, replacement.text, h, inserted);
            if (tracking)
                recordReplacements(h.chunk, word.size(), row);
            if (oneChunk())
                afterOneChunkReplaced(s.met[slot], word.size(), replacement.text.size());
            scanAroundInserted(h.chunk, row);
        }
    }

    // Replacing the plain way leaves no occurrence of the word but those
    // that overlap a replacement, which the scan around them notes next.
    // By words, the occurrences that would cut a word stay where they are.
    void afterOneChunkReplaced(Scratch::Word& word, qsizetype wordLength,
                               qsizetype replacementLength) {
        if (replacementLength != wordLength)
            logOneChunkEdits(wordLength);
        if (!boundaries)
            word.flags &= ~Scratch::kSeen;
    }

    // The replacements just put into a chunk, as spans of it: the k-th stood
    // where it now stands less k times the change of length.
    void recordReplacements(std::int32_t chunk, qsizetype wordLength, std::int32_t row) {
        std::vector<Edit>& edits = s.edits;
        edits.clear();
        for (std::size_t k = 0; k < inserted.size(); ++k) {
            const qsizetype length = inserted[k].end - inserted[k].begin;
            edits.push_back(
                {inserted[k].begin - qsizetype(k) * (length - wordLength), wordLength, length});
        }
        applyEdits(s.chunkSpans[std::size_t(chunk)], edits, {EditKind::Replacement, row});
    }

    // Applies the rows; afterwards the chunks hold the text. Returns whether
    // any replacement was made.
    bool run() {
        std::sort(s.firstRows.begin(), s.firstRows.end(), std::greater<>());
        if (!oneChunk() && !linking)
            layOutFirstFindings();
        applying = true;
        while (!s.firstRows.empty() || !s.queue.empty()) {
            std::uint64_t row;
            if (!s.queue.empty() && (s.firstRows.empty() || s.queue.front() < s.firstRows.back())) {
                std::pop_heap(s.queue.begin(), s.queue.end(), std::greater<>());
                row = s.queue.back();
                s.queue.pop_back();
            } else {
                row = s.firstRows.back();
                s.firstRows.pop_back();
            }
            applyRow(row);
        }
        s.links.clear();  // before the joined text is made beside the chunks
        return changed;
    }

    void appendTo(QString& out) const {
        for (const QString& chunk : chunks)
            out += chunk;
    }

    // The spans of the pass's text, placed `outputOffset` into an output and
    // `sourceOffset` into the text the pass's text is part of.
    void collectSpans(Spans& out, qsizetype outputOffset, qsizetype sourceOffset) const {
        qsizetype at = outputOffset;
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            appendShifted(out, s.chunkSpans[c], at, sourceOffset + s.chunkStart[c]);
            at += chunks[c].size();
        }
    }
};

QString SubstitutionLibrary::substitute(const QString& text, unsigned threads) const {
    PassOptions options;
    options.threads = threads;
    return substitute(text, options);
}

QString SubstitutionLibrary::substituteClauses(QStringView text, unsigned threads) const {
    PassOptions options;
    options.threads = threads;
    return substituteClauses(text, options);
}

// Every pass goes through here: an image found damaged, now or before, is
// set aside, and the error names its file.
template <typename Rewrite>
QString SubstitutionLibrary::guarded(Rewrite&& rewrite) const {
    try {
        if (image_->isSetAside())
            throwDamaged("an image set aside before");
        return rewrite();
    } catch (const DamagedImageError& e) {
        image_->setAside();
        throw DamagedImageError(e.what(), image_->file(), image_->fileGone());
    }
}

QString SubstitutionLibrary::substitute(const QString& text, const PassOptions& options) const {
    return guarded([&] { return substituteUnguarded(text, options); });
}

QString SubstitutionLibrary::substituteUnguarded(const QString& text,
                                                 const PassOptions& options) const {
    if (options.spans)
        options.spans->clear();
    if (automaton_.empty())
        return text;
    ScratchLease scratch(*this);
    Pass pass(*this, *scratch, text, options.frozen, options.spans != nullptr,
              threadsFor(options.threads), options.wordBoundaries);
    const bool changed = pass.run();
    if (options.spans)
        pass.collectSpans(*options.spans, 0, 0);
    if (options.skippedInsideWords)
        *options.skippedInsideWords += pass.skipped;
    // An article the library leaves alone is handed back, not copied.
    return changed ? concatenatedReleasing(pass.chunks) : text;
}

namespace {

// The protected stretches that fall inside [start, end), made relative to
// start. `next` walks forward through `frozen` from clause to clause.
void frozenWithin(std::span<const TextRange> frozen, std::size_t& next, qsizetype start,
                  qsizetype end, std::vector<TextRange>& out) {
    out.clear();
    while (next < frozen.size() && frozen[next].end <= start)
        ++next;
    for (std::size_t i = next; i < frozen.size() && frozen[i].begin < end; ++i)
        out.push_back(
            {std::max(frozen[i].begin, start) - start, std::min(frozen[i].end, end) - start});
}

// Where each part's clauses start, the parts about equally long, none empty.
std::vector<std::size_t> partStarts(const std::vector<QStringView>& clauses, qsizetype total,
                                    unsigned parts) {
    std::vector<std::size_t> starts{0};
    qsizetype done = 0;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        if (starts.size() < parts && done >= total * qsizetype(starts.size()) / parts &&
            i > starts.back())
            starts.push_back(i);
        done += clauses[i].size() + 1;
    }
    starts.push_back(clauses.size());
    return starts;
}

}  // namespace

void SubstitutionLibrary::rewriteClauses(QStringView text, std::span<const QStringView> clauses,
                                         const PassOptions& options, QString& out, Spans* spans,
                                         qsizetype& skipped) const {
    ScratchLease scratch(*this);
    std::vector<TextRange> frozen;
    std::size_t nextFrozen = 0;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        if (i > 0)
            out += kClauseComma;
        const qsizetype start = clauses[i].data() - text.data();
        frozenWithin(options.frozen, nextFrozen, start, start + clauses[i].size(), frozen);
        Pass pass(*this, *scratch, clauses[i], frozen, spans != nullptr, 1, options.wordBoundaries,
                  start);
        pass.run();
        skipped += pass.skipped;
        if (spans)
            pass.collectSpans(*spans, out.size(), start);
        pass.appendTo(out);
    }
}

QString SubstitutionLibrary::substituteClauses(QStringView text, const PassOptions& options) const {
    return guarded([&] { return substituteClausesUnguarded(text, options); });
}

QString SubstitutionLibrary::substituteClausesUnguarded(QStringView text,
                                                        const PassOptions& options) const {
    if (options.spans)
        options.spans->clear();
    if (automaton_.empty())
        return text.toString();
    const std::vector<QStringView> clauses = clausesOf(text);
    const auto parts = unsigned(std::clamp<qsizetype>(text.size() / kUnitsPerThread, 1,
                                                      qsizetype(threadsFor(options.threads))));
    const std::vector<std::size_t> starts = partStarts(clauses, text.size(), parts);
    const std::size_t count = starts.size() - 1;

    // Each part on its own thread with its own bookkeeping; the first
    // failure in text order is the one a single pass would have met.
    // The first part's text has room for the whole, so that the others are
    // put after it without a copy of it, as one pass would have written.
    std::vector<QString> outs(count);
    std::vector<Spans> spans(options.spans ? count : 0);
    std::vector<std::exception_ptr> failures(count);
    std::vector<qsizetype> skipped(count, 0);
    auto rewritePart = [&](std::size_t p) {
        try {
            outs[p].reserve(p == 0 ? text.size() : text.size() / qsizetype(count) + 64);
            rewriteClauses(text, std::span(clauses).subspan(starts[p], starts[p + 1] - starts[p]),
                           options, outs[p], options.spans ? &spans[p] : nullptr, skipped[p]);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    runParts(count, rewritePart);
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (options.skippedInsideWords)
        for (const qsizetype n : skipped)
            *options.skippedInsideWords += n;
    QString& out = outs.front();
    if (options.spans)
        *options.spans = std::move(spans.front());
    for (std::size_t p = 1; p < count; ++p) {
        out += kClauseComma;
        if (options.spans)
            appendShifted(*options.spans, spans[p], out.size(), 0);
        out += outs[p];
        outs[p] = QString();
    }
    return std::move(out);
}

}  // namespace zv::rewrite
