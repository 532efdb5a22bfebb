#pragma once

#include "rewrite/AhoCorasick.h"
#include "store/ContentTable.h"
#include "store/Rows.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zv::rewrite {

// The word library compiled for rewriting, in one flat block of memory that
// is written to a file as it is and read back without rebuilding anything:
// the rows, their words and replacements, the automaton over the words, and
// the tables the substitution pass looks things up in.
//
// The block starts with a header that names the format, the state of the
// database it was compiled from (`Source`, opaque here) and a checksum of
// everything after the checksum itself; then come the sections, each
// aligned, at the offsets the header gives. A block read back is used only
// when all of that holds: a torn, truncated or foreign file is no image.
class LibraryImage {
public:
    using Source = std::array<std::uint64_t, 12>;

    struct Row {
        std::int32_t word;         // -1: no word, or an empty one; never applies
        std::int32_t replacement;  // a string, or -1: null
    };

    // Compiles the rows, in store order.
    static std::shared_ptr<const LibraryImage> compile(const store::ContentTable& rows,
                                                       const Source& source = {});
    static std::shared_ptr<const LibraryImage> compile(const std::vector<store::ContentRow>& rows,
                                                       const Source& source = {});
    // The image in a file written by writeFile, or nullptr when the file is
    // missing, unreadable, or not a whole image of this format.
    static std::shared_ptr<const LibraryImage> readFile(const QString& path);
    // An image in memory, or nullptr as for readFile.
    static std::shared_ptr<const LibraryImage> fromBytes(std::span<const std::byte> bytes);

    // Writes the image into a new file that replaces `path` in one step.
    // Throws FileError.
    void writeFile(const QString& path) const;

    std::span<const std::byte> bytes() const { return {data_.get(), size_}; }
    const Source& source() const { return header().source; }

    std::span<const Row> rows() const { return section<Row>(kRows); }
    std::uint32_t wordCount() const { return header().wordCount; }
    // Words are strings 0 to wordCount() - 1.
    QStringView string(std::int32_t id) const {
        const auto starts = section<std::uint32_t>(kStringStarts);
        const auto units = section<char16_t>(kUnits);
        return QStringView(units.data() + starts[std::size_t(id)],
                           qsizetype(starts[std::size_t(id) + 1] - starts[std::size_t(id)]));
    }
    // The rows of a word, ascending.
    std::span<const std::int32_t> rowsOfWord(std::int32_t word) const {
        return slice(kRowsOfWordStarts, kRowsOfWord, word);
    }
    // The words that occur in a string.
    std::span<const std::int32_t> wordsIn(std::int32_t string) const {
        return slice(kWordsInStarts, kWordsIn, string);
    }
    AhoCorasick automaton() const {
        return AhoCorasick(section<AhoCorasick::Node>(kNodes), section<char16_t>(kNodeUnits),
                           section<AhoCorasick::State>(kRootNext),
                           section<std::uint32_t>(kBuckets));
    }
    // No word holds this code unit, so no occurrence spans it.
    bool isBarrier(char16_t c) const { return longestWordWith(c) == 0; }
    // The length of the longest word that holds this code unit; 255 for 255 or more.
    std::uint8_t longestWordWith(char16_t c) const { return section<std::uint8_t>(kUnitInfo)[c]; }
    qsizetype longestWord() const { return header().longestWord; }
    // Whether some word may hold `first` followed by `second`: false means
    // surely none does.
    bool mayHoldPair(char16_t first, char16_t second) const {
        const std::size_t bit = pairBit(first, second, header().pairBitsLog2);
        return (section<std::uint64_t>(kPairs)[bit / 64] >> (bit % 64)) & 1u;
    }
    // Whether some word holds a space; then a word may span two parts of a
    // pass's guard, and the words in each replacement do not tell which
    // words the guard holds.
    bool wordsHoldSpaces() const { return header().wordsHoldSpaces != 0; }

private:
    enum Section : std::uint32_t {
        kRows,
        kStringStarts,
        kUnits,
        kRowsOfWordStarts,
        kRowsOfWord,
        kWordsInStarts,
        kWordsIn,
        kNodes,
        kNodeUnits,
        kRootNext,
        kBuckets,
        kUnitInfo,
        kPairs,
        kSectionCount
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
        Source source;
        std::uint64_t size;
        std::uint32_t rowCount;
        std::uint32_t wordCount;
        std::uint32_t stringCount;
        std::uint32_t nodeCount;
        std::uint32_t longestWord;
        std::uint32_t wordsHoldSpaces;
        std::uint32_t pairBitsLog2;
        std::uint32_t reserved;
        Extent sections[kSectionCount];
    };
    class Builder;

    // The pairs of code units in words are kept as a Bloom filter of one
    // hash, 32 to 64 bits a pair: small enough to stay in the cache, and
    // seldom wrong when it says "maybe".
    static constexpr std::uint32_t kMinPairBitsLog2 = 16;
    static constexpr std::uint32_t kMaxPairBitsLog2 = 26;
    static std::size_t pairBit(char16_t first, char16_t second, std::uint32_t bitsLog2) {
        const std::uint64_t key = std::uint64_t(first) << 16 | second;
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bitsLog2));
    }

    const Header& header() const { return *reinterpret_cast<const Header*>(data_.get()); }
    template <typename T>
    std::span<const T> section(Section s) const {
        const Extent& e = header().sections[s];
        return {reinterpret_cast<const T*>(data_.get() + e.offset),
                std::size_t(e.bytes / sizeof(T))};
    }
    std::span<const std::int32_t> slice(Section starts, Section items, std::int32_t of) const {
        const auto s = section<std::uint32_t>(starts);
        return section<std::int32_t>(items).subspan(s[std::size_t(of)],
                                                    s[std::size_t(of) + 1] - s[std::size_t(of)]);
    }
    bool wellFormed() const;

    struct Free {
        void operator()(std::byte* p) const;
    };
    static std::unique_ptr<std::byte[], Free> allocate(std::size_t size);

    std::unique_ptr<std::byte[], Free> data_;
    std::size_t size_ = 0;
};

}  // namespace zv::rewrite
