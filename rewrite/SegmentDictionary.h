#pragma once

#include "util/MappedFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace zv::rewrite {

// Rewriting by words cannot be offered: the word segmentation dictionary is
// missing or damaged, or the system's ICU has no word break iterator. The
// word boundaries of ICU alone cut too many words to keep the promise that a
// word is replaced only where it stands whole.
class SegmenterError : public std::runtime_error {
public:
    explicit SegmenterError(QString message);
    // For the user, in Chinese, naming the file.
    const QString& message() const { return message_; }

    // The dictionary file as it failed: `reason` ends a sentence ("已损坏。").
    static SegmenterError ofFile(const QString& file, const QString& reason);

private:
    QString message_;
};

// jieba's word dictionary compiled for looking up, from each position of a
// text, every dictionary word that starts there: a trie over UTF-16 code
// units with the log probability of each word, as jieba computes it:
// log(frequency) − log(sum of all frequencies).
//
// The file is a header followed by flat arrays, each aligned to 64 bytes at
// the offset the header gives, in the byte order of the machine that wrote
// it (the header says which; another is refused):
//   - root children: 65,536 state numbers, the state after each code unit
//     from the root, 0 for none;
//   - states: for each state, the code unit that leads into it, the log
//     probability of its word (+∞ when the state only begins longer words)
//     and its first child; the children of state s are the states from
//     s's first child to the first child of s + 1, sorted by unit. A last
//     state closes the children of the one before it.
//   - pairs: the states two units from the root, in a hash table keyed by
//     the two units, open addressing with linear probing.
// States are numbered breadth first, the root 0, so the children of each
// state are consecutive. What a lookup needs of a state lies together, in
// one line of the cache. A state one unit deep has up to a thousand
// children, whose sorted search would cost a miss of the cache at each of
// several steps: the table of pairs finds them in one. An XXH3 checksum
// covers every byte after itself.
//
// Opening checks the header, the sizes and bounds of the sections and the
// checksum; every state number is checked again where it is taken from the
// file, so a file that is wrong but carries a good checksum makes a lookup
// throw SegmenterError, never read outside the file.
class SegmentDictionary {
public:
    using State = std::uint32_t;
    static constexpr State kNone = 0;  // the root, never a word's state

    enum Section : std::uint32_t { kRootChildren, kStates, kPairs, kSectionCount };
    struct Node {
        double logProbability;
        State firstChild;
        char16_t unit;
        std::uint16_t reserved;
    };
    struct Pair {
        std::uint32_t units;  // the first in the high half
        State state;          // kNone in a free slot
    };
    struct Extent {
        std::uint64_t offset;
        std::uint64_t bytes;
    };
    struct Header {
        char magic[8];
        std::uint64_t checksum;  // of every byte after this field
        std::uint32_t format;
        std::uint32_t byteOrder;
        std::uint64_t size;
        std::uint32_t stateCount;
        std::uint32_t wordCount;
        std::uint32_t longestWord;  // in code units
        std::uint32_t pairSlotsLog2;
        // No pair lies further than this many slots after its own.
        std::uint32_t pairProbes;
        std::uint32_t reserved;
        std::uint64_t frequencyTotal;
        // log(1) − log(total): what jieba counts for a character that
        // starts no word, which is then a word of its own.
        double unknownLogProbability;
        Extent sections[kSectionCount];
    };

    // The bytes of a dictionary file, from jieba's dictionary text: one
    // "word frequency [tag]" a line in UTF-8. As jieba, a word given twice
    // keeps its last frequency and both count in the total. Throws
    // std::invalid_argument naming the first line that is not of that form.
    static QByteArray compile(QByteArrayView text);
    // Makes the checksum of a dictionary's bytes, as compile does.
    static void seal(std::span<std::byte> bytes);

    // Maps the file and checks it. Throws SegmenterError.
    explicit SegmentDictionary(const QString& path);

    const QString& path() const { return file_.path(); }
    const Header& header() const { return *reinterpret_cast<const Header*>(bytes().data()); }

    // The state after `unit` from the root, or kNone.
    State start(char16_t unit) const {
        const State s = rootChildren_[unit];
        if (s >= stateCount_)
            damaged();
        return s;
    }
    // The state after `first` and `second` from the root, or kNone.
    State start(char16_t first, char16_t second) const {
        const std::uint32_t units = std::uint32_t(first) << 16 | second;
        for (std::uint32_t probe = 0, slot = pairSlot(units, pairSlotsLog2_); probe <= pairProbes_;
             ++probe, slot = (slot + 1) & pairSlotMask_) {
            const Pair& pair = pairs_[slot];
            if (pair.state == kNone)
                return kNone;
            if (pair.units == units) {
                if (pair.state >= stateCount_)
                    damaged();
                return pair.state;
            }
        }
        return kNone;
    }
    // The state after `unit` from `state` (one this dictionary gave), or kNone.
    State next(State state, char16_t unit) const {
        const State first = nodes_[state].firstChild;
        const State last = nodes_[state + 1].firstChild;
        if (first > last || last > stateCount_)
            damaged();
        const Node* at = std::lower_bound(nodes_ + first, nodes_ + last, unit,
                                          [](const Node& n, char16_t u) { return n.unit < u; });
        return at != nodes_ + last && at->unit == unit ? State(at - nodes_) : kNone;
    }
    // Whether some word ends in `state`, and its log probability.
    bool isWord(State state) const { return nodes_[state].logProbability <= 0.0; }
    double logProbability(State state) const { return nodes_[state].logProbability; }
    double unknownLogProbability() const { return header().unknownLogProbability; }

    // Where a pair of units is looked for first in a table of 2^slotsLog2.
    static std::uint32_t pairSlot(std::uint32_t units, std::uint32_t slotsLog2) {
        return std::uint32_t((std::uint64_t(units) * 0x9E3779B97F4A7C15ull) >> (64 - slotsLog2));
    }

private:
    std::span<const std::byte> bytes() const { return file_.bytes(); }
    template <typename T>
    std::span<const T> section(Section s) const {
        const Extent& e = header().sections[s];
        return {reinterpret_cast<const T*>(bytes().data() + e.offset),
                std::size_t(e.bytes / sizeof(T))};
    }
    // With `checksum`, the whole file's checksum too.
    bool wellFormed(bool checksum) const;
    [[noreturn, gnu::cold, gnu::noinline]] void damaged() const;

    MappedFile file_;
    State stateCount_ = 0;
    const State* rootChildren_ = nullptr;
    const Node* nodes_ = nullptr;  // stateCount_ + 1
    const Pair* pairs_ = nullptr;
    std::uint32_t pairSlotsLog2_ = 0;
    std::uint32_t pairSlotMask_ = 0;
    std::uint32_t pairProbes_ = 0;
};

}  // namespace zv::rewrite
