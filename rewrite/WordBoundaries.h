#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace zv::rewrite {

// Where the words of a text begin and end: one bit for each position 0 to n
// of a text of n UTF-16 code units, set where a word begins or ends.
// Positions 0 and n always are.
class WordBoundaries {
public:
    WordBoundaries() : WordBoundaries(0) {}
    // Only the two ends.
    explicit WordBoundaries(qsizetype textSize);

    qsizetype textSize() const { return size_; }
    // False outside 0 to n.
    bool at(qsizetype position) const {
        return position >= 0 && position <= size_ &&
               ((bits_[std::size_t(position) / 64] >> (position % 64)) & 1u);
    }
    // How many positions are boundaries: the words, plus one.
    qsizetype count() const;

    void set(qsizetype position) {
        Q_ASSERT(position >= 0 && position <= size_);
        bits_[std::size_t(position) / 64] |= std::uint64_t(1) << (position % 64);
    }

    friend bool operator==(const WordBoundaries&, const WordBoundaries&) = default;

private:
    // Sets the bits of several threads' parts at once, a word of 64 at a time.
    friend class WordSegmenter;

    qsizetype size_;
    std::vector<std::uint64_t> bits_;
};

}  // namespace zv::rewrite
