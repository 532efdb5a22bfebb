/*
 * Builds boundary bitsets that mark only a text's two ends, and counts their set bits.
 */
#include "rewrite/WordBoundaries.h"

#include <bit>

namespace zv::rewrite {

WordBoundaries::WordBoundaries(qsizetype textSize)
    : size_(textSize), bits_(std::size_t(textSize) / 64 + 1, 0) {
    bits_[0] |= 1;
    // Position n lies in word n/64, so a text of 64 units sets bit 0 of word 1.
    bits_[std::size_t(textSize) / 64] |= std::uint64_t(1) << (textSize % 64);
}

qsizetype WordBoundaries::count() const {
    qsizetype n = 0;
    for (const std::uint64_t word : bits_)
        n += std::popcount(word);
    return n;
}

}  // namespace zv::rewrite
