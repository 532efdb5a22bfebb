#pragma once

#include "rewrite/AhoCorasick.h"
#include "rewrite/DamagedImage.h"
#include "store/ContentTable.h"
#include "store/Rows.h"
#include "util/Files.h"
#include "util/MappedFile.h"

#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zv::rewrite {

// The word library compiled for rewriting, in one flat block of memory that
// is written to a file as it is and mapped back without rebuilding anything:
// the rows, their words and replacements, the automaton over the words, and
// the tables the substitution pass looks things up in. An image holds its
// bytes in memory of its own when compiled (or copied) here, and as a
// read-only shared mapping of the file when opened from one: a process then
// reads from the disk only the pages its article needs, and every process
// shares one copy of them in the page cache.
//
// The block starts with a header that names the format, the state of the
// database it was compiled from (`Source`, opaque here) and a checksum of
// everything after the checksum itself; then come the sections, each
// aligned, at the offsets the header gives. A block is used only when all of
// that holds: a torn, truncated or foreign file is no image.
//
// What is checked when a file is opened costs the same whatever its size:
// the header and the bounds of each section. The checksum, which needs every
// byte, is read once for each version of the file: a checked stamp beside it
// (util/CheckedStamp.h) then vouches for it to later processes, and any
// write to the file since, or another file in its place, makes the stamp
// speak for nothing. Every number inside a section (a row's word, a run of a
// table, a state of the automaton) is checked where it is used, and a number
// out of place throws DamagedImageError. So an image that is wrong but
// carries a valid checksum never makes a rewrite read outside it or loop.
//
// The program replaces the file only by a rename, never writes into it: a
// mapping held by a process goes on showing the file it mapped, whatever
// file is renamed over that name. Another program that shortened the file
// in place would make a read past its new end stop the process; the file is
// this program's cache, and guarding every read against a foreign writer is
// not worth a cost on each of them.
class LibraryImage {
public:
    using Source = std::array<std::uint64_t, 12>;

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

    struct Row {
        std::int32_t word;         // -1: no word, or an empty one; never applies
        std::int32_t replacement;  // a string, or -1: null
    };

    // Compiles the rows, in store order.
    static std::shared_ptr<const LibraryImage> compile(const store::ContentTable& rows,
                                                       const Source& source = {});
    static std::shared_ptr<const LibraryImage> compile(const std::vector<store::ContentRow>& rows,
                                                       const Source& source = {});
    // The image in a file written by writeFile and compiled from the
    // database in the state `source`, mapped; or nullptr when the file is
    // missing, unreadable, not a regular file (a FIFO is never waited on),
    // set aside as damaged by this process, compiled from another state, or
    // not a whole image of this format. Its header is read first, and
    // nothing more unless it gives the file's size and the state; then the
    // section bounds, and the checksum unless a checked stamp vouches for it.
    static std::shared_ptr<const LibraryImage> openFile(const QString& path, const Source& source);
    // An image in memory, copied, or nullptr when it is not a whole image of
    // this format; its checksum is always read.
    static std::shared_ptr<const LibraryImage> fromBytes(std::span<const std::byte> bytes);

    // Writes the image into a new file, flushes it to the disk and renames
    // it over `path`: after a system crash the name holds the old file or
    // the whole new one, never a torn file that only a whole checksum would
    // tell. Throws FileError.
    void writeFile(const QString& path) const;
    // Completes the bytes of an image: the size in its header becomes theirs
    // and the checksum is made, as compiling makes them. The bytes must hold
    // at least a header.
    static void seal(std::span<std::byte> bytes);

    std::span<const std::byte> bytes() const { return bytes_; }
    const Source& source() const { return header().source; }
    // Where each section lies in bytes(), for tools that look inside.
    Extent extent(Section s) const { return header().sections[s]; }

    // Called when a number of the image proved out of place: the image is
    // not to be used again, nor is the file it was opened from, which is
    // removed (with its checked stamp) when it is still that file, and
    // refused by openFile in this process when it cannot be.
    void setAside() const;
    bool isSetAside() const { return setAside_.load(); }
    // The file the image was opened from; empty for one compiled here.
    const QString& file() const { return origin_.path; }
    // Whether, once set aside, the file opened is no longer where it was
    // opened from: removed, or already replaced.
    bool fileGone() const { return fileGone_.load(); }
    // Whether a checked stamp vouched for the file's checksum when it was
    // opened, so that the file was not read whole.
    bool checkedByStamp() const { return checkedByStamp_; }

    std::span<const Row> rows() const { return section<Row>(kRows); }
    std::uint32_t wordCount() const { return header().wordCount; }
    // Words are strings 0 to wordCount() - 1. Throws DamagedImageError.
    QStringView string(std::int32_t id) const {
        const auto units = section<char16_t>(kUnits);
        const Run run = runOf(kStringStarts, id, units.size());
        return QStringView(units.data() + run.begin, qsizetype(run.end - run.begin));
    }
    // The rows of a word, ascending. The numbers in it are the image's, not
    // checked here. Throws DamagedImageError.
    std::span<const std::int32_t> rowsOfWord(std::int32_t word) const {
        return slice(kRowsOfWordStarts, kRowsOfWord, word);
    }
    // The words that occur in a string, as rowsOfWord.
    std::span<const std::int32_t> wordsIn(std::int32_t string) const {
        return slice(kWordsInStarts, kWordsIn, string);
    }
    AhoCorasick automaton() const {
        return AhoCorasick(section<AhoCorasick::Node>(kNodes), section<char16_t>(kNodeUnits),
                           section<AhoCorasick::State>(kRootNext), section<std::uint32_t>(kBuckets),
                           wordCount());
    }
    // No word holds this code unit, so no occurrence spans it.
    bool isBarrier(char16_t c) const { return longestWordWith(c) == 0; }
    // The length of the longest word that holds this code unit; 255 for 255 or more.
    std::uint8_t longestWordWith(char16_t c) const { return section<std::uint8_t>(kUnitInfo)[c]; }
    qsizetype longestWord() const { return header().longestWord; }
    // Whether some word may hold `first` followed by `second`: false means
    // surely none does.
    bool mayHoldPair(char16_t first, char16_t second) const {
        return reach().mayHoldPair(first, second);
    }

    // The two tables above, read straight: a pass asks them of every code
    // unit around every replacement, and through the image each question
    // would find its section again.
    class Reach {
    public:
        // The length of the longest word that holds the code unit.
        qsizetype longestWith(char16_t c) const {
            const qsizetype longest = longestWith_[c];
            return longest == 255 ? longestWord_ : longest;
        }
        bool mayHoldPair(char16_t first, char16_t second) const {
            const std::size_t bit = pairBit(first, second, pairBitsLog2_);
            return (pairs_[bit / 64] >> (bit % 64)) & 1u;
        }

    private:
        friend class LibraryImage;
        const std::uint8_t* longestWith_;
        const std::uint64_t* pairs_;
        std::uint32_t pairBitsLog2_;
        qsizetype longestWord_;
    };
    Reach reach() const {
        Reach r;
        r.longestWith_ = section<std::uint8_t>(kUnitInfo).data();
        r.pairs_ = section<std::uint64_t>(kPairs).data();
        r.pairBitsLog2_ = header().pairBitsLog2;
        r.longestWord_ = longestWord();
        return r;
    }
    // Whether some word holds a space; then a word may span two parts of a
    // pass's guard, and the words in each replacement do not tell which
    // words the guard holds.
    bool wordsHoldSpaces() const { return header().wordsHoldSpaces != 0; }

private:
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

    const Header& header() const { return *reinterpret_cast<const Header*>(bytes_.data()); }
    template <typename T>
    std::span<const T> section(Section s) const {
        const Extent& e = header().sections[s];
        return {reinterpret_cast<const T*>(bytes_.data() + e.offset),
                std::size_t(e.bytes / sizeof(T))};
    }
    struct Run {
        std::uint32_t begin;
        std::uint32_t end;
    };
    // Run `of` of a table of starts, inside the `items` it indexes.
    Run runOf(Section starts, std::int32_t of, std::size_t items) const {
        const auto s = section<std::uint32_t>(starts);
        if (std::size_t(std::uint32_t(of)) + 1 >= s.size())
            throwDamaged("a number beyond its table");
        const Run run{s[std::size_t(of)], s[std::size_t(of) + 1]};
        if (run.begin > run.end || run.end > items)
            throwDamaged("a run outside its section");
        return run;
    }
    std::span<const std::int32_t> slice(Section starts, Section items, std::int32_t of) const {
        const auto all = section<std::int32_t>(items);
        const Run run = runOf(starts, of, all.size());
        return all.subspan(run.begin, run.end - run.begin);
    }
    static bool headerFits(const Header& h, std::size_t size);
    bool checksumHolds() const;
    bool sectionsFit() const;

    struct Free {
        void operator()(std::byte* p) const;
    };
    static std::unique_ptr<std::byte[], Free> allocate(std::size_t size);

    struct Origin {
        QString path;
        FileVersion version;
    };
    class SetAsideFiles;
    static std::shared_ptr<LibraryImage> openDescriptor(int fd, const QString& path,
                                                        const Source& source);
    bool checksumHoldsInFile(int fd, const Origin& origin) const;

    // Where the bytes live: memory of the image's own, or the file's pages.
    std::unique_ptr<std::byte[], Free> owned_;
    std::optional<MappedFile> mapped_;
    std::span<const std::byte> bytes_;
    Origin origin_;
    bool checkedByStamp_ = false;
    mutable std::atomic<bool> setAside_{false};
    mutable std::atomic<bool> fileGone_{false};
};

}  // namespace zv::rewrite
