#include "rewrite/LibraryImage.h"

#include "util/CheckedStamp.h"
#include "util/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace zv::rewrite {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'L', 'I', 'B', 'I', 'M', 'G'};
// Moves on with any change to the layout or to what compiling puts in.
constexpr std::uint32_t kFormat = 2;
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kChecksummedFrom = 16;  // after the magic and the checksum
// Far beyond any real library; a larger file is not mapped.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t(4) << 30;

std::size_t aligned(std::size_t offset) {
    return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

template <typename T>
std::span<const std::byte> asBytes(const std::vector<T>& v) {
    return std::as_bytes(std::span<const T>(v));
}

// Offsets into a list of items, one run per owner: runs[o] to runs[o + 1].
struct Runs {
    std::vector<std::uint32_t> starts{0};
    std::vector<std::int32_t> items;
    void close() { starts.push_back(std::uint32_t(items.size())); }
};

}  // namespace

void LibraryImage::Free::operator()(std::byte* p) const {
    ::operator delete(p, std::align_val_t(kAlignment));
}

std::unique_ptr<std::byte[], LibraryImage::Free> LibraryImage::allocate(std::size_t size) {
    return std::unique_ptr<std::byte[], Free>(
        static_cast<std::byte*>(::operator new(size, std::align_val_t(kAlignment))));
}

// Gathers the sections and lays them out behind the header.
class LibraryImage::Builder {
public:
    explicit Builder(const store::ContentTable& rows) : contents_(rows) {
        numberWords();
        tables_ = AhoCorasick::buildSorted(words_);
        automaton_ = AhoCorasick(tables_.nodes, tables_.units, tables_.rootNext, tables_.buckets,
                                 std::uint32_t(words_.size()));
        gatherStrings();
        gatherRowsOfWords();
        gatherWordsInStrings();
        gatherUnits();
    }

    std::shared_ptr<const LibraryImage> image(const Source& source) const;

private:
    // Distinct words, numbered in sorted order.
    void numberWords() {
        std::vector<AhoCorasick::Word> all;
        all.reserve(contents_.size());
        for (std::size_t r = 0; r < contents_.size(); ++r)
            if (const auto word = contents_.conText(r))
                all.push_back({*word, std::int32_t(r)});
        AhoCorasick::sortWords(all);
        rows_.assign(contents_.size(), Row{-1, -1});
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i == 0 || all[i].text != all[i - 1].text) {
                words_.push_back({all[i].text, std::int32_t(words_.size())});
                longestWord_ = std::max(longestWord_, all[i].text.size());
            }
            rows_[std::size_t(all[i].number)].word = words_.back().number;
        }
    }

    std::int32_t addString(std::u16string_view text) {
        units_.insert(units_.end(), text.begin(), text.end());
        stringStarts_.push_back(std::uint32_t(units_.size()));
        return std::int32_t(stringStarts_.size() - 2);
    }

    // The words first, so that a word's number is its string's; then each
    // replacement that is not itself a word.
    void gatherStrings() {
        for (const auto& word : words_)
            addString(word.text);
        for (std::size_t r = 0; r < contents_.size(); ++r) {
            const auto replacement = contents_.contentKey(r);
            if (!replacement)
                continue;
            const std::int32_t word = automaton_.numberOf(*replacement);
            rows_[r].replacement = word >= 0 ? word : addString(*replacement);
        }
    }

    void gatherRowsOfWords() {
        std::vector<std::uint32_t> count(words_.size() + 1, 0);
        for (const Row& row : rows_)
            if (row.word >= 0)
                ++count[std::size_t(row.word) + 1];
        for (std::size_t w = 0; w < words_.size(); ++w)
            count[w + 1] += count[w];
        rowsOfWord_.starts = count;
        rowsOfWord_.items.assign(count.back(), 0);
        for (std::size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].word >= 0)
                rowsOfWord_.items[count[std::size_t(rows_[r].word)]++] = std::int32_t(r);
    }

    // For each string used as a replacement, the words in it: once the
    // replacement is in a pass's guard, these never apply again.
    void gatherWordsInStrings() {
        std::vector<bool> used(stringStarts_.size() - 1, false);
        for (const Row& row : rows_)
            if (row.replacement >= 0)
                used[std::size_t(row.replacement)] = true;
        std::vector<std::int32_t> found;
        for (std::size_t s = 0; s + 1 < stringStarts_.size(); ++s) {
            if (used[s]) {
                found.clear();
                const QStringView text(units_.data() + stringStarts_[s],
                                       qsizetype(stringStarts_[s + 1] - stringStarts_[s]));
                automaton_.forEachMatch(text, [&](int w, qsizetype) { found.push_back(w); });
                std::sort(found.begin(), found.end());
                found.erase(std::unique(found.begin(), found.end()), found.end());
                wordsIn_.items.insert(wordsIn_.items.end(), found.begin(), found.end());
            }
            wordsIn_.close();
        }
    }

    void gatherUnits() {
        unitInfo_.assign(AhoCorasick::kUnits, 0);
        std::size_t pairs = 0;
        for (const auto& word : words_) {
            const auto length = std::uint8_t(std::min<std::size_t>(word.text.size(), 255));
            for (const char16_t c : word.text) {
                unitInfo_[c] = std::max(unitInfo_[c], length);
                wordsHoldSpaces_ = wordsHoldSpaces_ || c == u' ';
            }
            pairs += word.text.size() - 1;
        }
        // Sized by the pairs counted with repeats, about twice the distinct ones.
        pairBitsLog2_ = kMinPairBitsLog2;
        while (pairBitsLog2_ < kMaxPairBitsLog2 && (std::size_t(1) << pairBitsLog2_) < pairs * 16)
            ++pairBitsLog2_;
        pairs_.assign((std::size_t(1) << pairBitsLog2_) / 64, 0);
        for (const auto& word : words_) {
            for (std::size_t i = 1; i < word.text.size(); ++i) {
                const std::size_t bit = pairBit(word.text[i - 1], word.text[i], pairBitsLog2_);
                pairs_[bit / 64] |= std::uint64_t(1) << (bit % 64);
            }
        }
    }

    const store::ContentTable& contents_;
    std::vector<AhoCorasick::Word> words_;
    std::size_t longestWord_ = 0;
    AhoCorasick::Tables tables_;
    AhoCorasick automaton_;
    std::vector<Row> rows_;
    std::vector<std::uint32_t> stringStarts_{0};
    std::vector<char16_t> units_;
    Runs rowsOfWord_;
    Runs wordsIn_;
    std::vector<std::uint8_t> unitInfo_;
    std::vector<std::uint64_t> pairs_;
    std::uint32_t pairBitsLog2_ = kMinPairBitsLog2;
    bool wordsHoldSpaces_ = false;
};

std::shared_ptr<const LibraryImage> LibraryImage::Builder::image(const Source& source) const {
    const std::span<const std::byte> parts[kSectionCount] = {
        asBytes(rows_),
        asBytes(stringStarts_),
        asBytes(units_),
        asBytes(rowsOfWord_.starts),
        asBytes(rowsOfWord_.items),
        asBytes(wordsIn_.starts),
        asBytes(wordsIn_.items),
        asBytes(tables_.nodes),
        asBytes(tables_.units),
        asBytes(tables_.rootNext),
        asBytes(tables_.buckets),
        asBytes(unitInfo_),
        asBytes(pairs_),
    };
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.byteOrder = kByteOrder;
    header.source = source;
    header.rowCount = std::uint32_t(rows_.size());
    header.wordCount = std::uint32_t(words_.size());
    header.stringCount = std::uint32_t(stringStarts_.size() - 1);
    header.nodeCount = std::uint32_t(tables_.units.size());  // the states
    header.longestWord = std::uint32_t(longestWord_);
    header.wordsHoldSpaces = wordsHoldSpaces_ ? 1 : 0;
    header.pairBitsLog2 = pairBitsLog2_;
    std::size_t size = aligned(sizeof(Header));
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        header.sections[s] = {size, parts[s].size()};
        size = aligned(size + parts[s].size());
    }
    header.size = size;

    auto image = std::shared_ptr<LibraryImage>(new LibraryImage);
    image->owned_ = allocate(size);
    image->bytes_ = {image->owned_.get(), size};
    std::byte* data = image->owned_.get();
    std::memcpy(data, &header, sizeof header);
    std::size_t written = sizeof header;
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const std::size_t at = header.sections[s].offset;
        std::memset(data + written, 0, at - written);  // the padding before it
        if (!parts[s].empty())
            std::memcpy(data + at, parts[s].data(), parts[s].size());
        written = at + parts[s].size();
    }
    std::memset(data + written, 0, size - written);
    seal({data, size});
    return image;
}

void LibraryImage::seal(std::span<std::byte> bytes) {
    const std::uint64_t size = bytes.size();
    std::memcpy(bytes.data() + offsetof(Header, size), &size, sizeof size);
    const std::uint64_t checksum =
        XXH3_64bits(bytes.data() + kChecksummedFrom, bytes.size() - kChecksummedFrom);
    std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

std::shared_ptr<const LibraryImage> LibraryImage::compile(const store::ContentTable& rows,
                                                          const Source& source) {
    return Builder(rows).image(source);
}

std::shared_ptr<const LibraryImage> LibraryImage::compile(
    const std::vector<store::ContentRow>& rows, const Source& source) {
    return compile(store::ContentTable(rows), source);
}

bool LibraryImage::headerFits(const Header& h, std::size_t size) {
    return std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.format == kFormat &&
           h.byteOrder == kByteOrder && h.size == size;
}

bool LibraryImage::checksumHolds() const {
    return header().checksum ==
           XXH3_64bits(bytes_.data() + kChecksummedFrom, bytes_.size() - kChecksummedFrom);
}

// Costs the same for any size of image: the numbers inside the sections are
// checked where they are used.
bool LibraryImage::sectionsFit() const {
    const Header& h = header();
    const std::size_t size = bytes_.size();
    constexpr std::size_t kItemSize[kSectionCount] = {
        sizeof(Row), 4, 2, 4, 4, 4, 4, sizeof(AhoCorasick::Node), 2, 4, 4, 1, 8};
    const std::uint64_t kItems[kSectionCount] = {h.rowCount,
                                                 std::uint64_t(h.stringCount) + 1,
                                                 0,
                                                 std::uint64_t(h.wordCount) + 1,
                                                 0,
                                                 std::uint64_t(h.stringCount) + 1,
                                                 0,
                                                 std::uint64_t(h.nodeCount) + 1,
                                                 h.nodeCount,
                                                 AhoCorasick::kUnits,
                                                 0,
                                                 AhoCorasick::kUnits,
                                                 0};
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const Extent& e = h.sections[s];
        if (e.offset % kAlignment != 0 || e.offset < sizeof(Header) || e.offset > size ||
            e.bytes > size - e.offset || e.bytes % kItemSize[s] != 0 ||
            (kItems[s] != 0 && e.bytes / kItemSize[s] != kItems[s]))
            return false;
    }
    // The ends of each table of runs; the runs between are checked when used.
    auto runsFit = [&](Section starts, std::size_t items) {
        const auto s = section<std::uint32_t>(starts);
        return s.front() == 0 && s.back() <= items;
    };
    return h.nodeCount > 0 && h.wordCount <= h.stringCount &&
           (h.wordCount == 0 || h.longestWord > 0) && h.pairBitsLog2 >= kMinPairBitsLog2 &&
           h.pairBitsLog2 <= kMaxPairBitsLog2 &&
           section<std::uint64_t>(kPairs).size() == (std::size_t(1) << h.pairBitsLog2) / 64 &&
           runsFit(kStringStarts, section<char16_t>(kUnits).size()) &&
           runsFit(kRowsOfWordStarts, section<std::int32_t>(kRowsOfWord).size()) &&
           runsFit(kWordsInStarts, section<std::int32_t>(kWordsIn).size());
}

std::shared_ptr<const LibraryImage> LibraryImage::fromBytes(std::span<const std::byte> bytes) {
    auto image = std::shared_ptr<LibraryImage>(new LibraryImage);
    image->owned_ = allocate(std::max<std::size_t>(bytes.size(), 1));
    image->bytes_ = {image->owned_.get(), bytes.size()};
    std::memcpy(image->owned_.get(), bytes.data(), bytes.size());
    const bool whole = bytes.size() >= sizeof(Header) &&
                       headerFits(image->header(), bytes.size()) && image->checksumHolds() &&
                       image->sectionsFit();
    return whole ? image : nullptr;
}

namespace {

// Reads `size` bytes at `offset`, all of them or nothing.
bool readAt(int fd, void* into, std::size_t size, std::size_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, static_cast<char*>(into) + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

}  // namespace

// The compiled files this process set aside as damaged but could not
// remove, as they were then.
class LibraryImage::SetAsideFiles {
public:
    static bool contain(const FileVersion& version) {
        const std::lock_guard hold(lock());
        return files().contains(version);
    }
    static void add(const FileVersion& version) {
        const std::lock_guard hold(lock());
        files().insert(version);
    }

private:
    static std::mutex& lock() {
        static std::mutex lock;
        return lock;
    }
    static std::set<FileVersion>& files() {
        static std::set<FileVersion> files;
        return files;
    }
};

std::shared_ptr<const LibraryImage> LibraryImage::openFile(const QString& path,
                                                           const Source& source) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; for a
    // regular file it changes nothing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    auto image = openDescriptor(fd, path, source);
    ::close(fd);
    return image;
}

std::shared_ptr<LibraryImage> LibraryImage::openDescriptor(int fd, const QString& path,
                                                           const Source& source) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        std::uint64_t(info.st_size) < sizeof(Header) ||
        std::uint64_t(info.st_size) > kMaxImageBytes)
        return nullptr;
    const Origin origin{path, fileVersionOf(info)};
    if (SetAsideFiles::contain(origin.version))
        return nullptr;
    // Nothing past the header is touched of a file that is not the image its
    // header describes, nor of a stale one.
    Header header;
    const auto size = std::size_t(info.st_size);
    if (!readAt(fd, &header, sizeof header, 0) || !headerFits(header, size) ||
        header.source != source)
        return nullptr;
    const bool vouched =
        checkedStampVouchesFor(checkedStampPathOf(path), origin.version, header.checksum);
    auto image = std::shared_ptr<LibraryImage>(new LibraryImage);
    try {
        // Read whole right away when the checksum is to be read.
        image->mapped_.emplace(fd, path, size,
                               vouched ? MappedFile::Preload::No : MappedFile::Preload::Yes);
    } catch (const FileError&) {
        return nullptr;
    }
    image->bytes_ = image->mapped_->bytes();
    if (!image->sectionsFit() || (!vouched && !image->checksumHoldsInFile(fd, origin)))
        return nullptr;
    image->origin_ = origin;
    image->checkedByStamp_ = vouched;
    return image;
}

// Reads the whole checksum of a file that no stamp vouches for. When it
// holds, the file is flushed to the disk, since a stamp must never outlive
// the bytes it speaks for through a system crash, and the stamp is written
// for the processes to come.
bool LibraryImage::checksumHoldsInFile(int fd, const Origin& origin) const {
    if (!checksumHolds())
        return false;
    // Written in place while it was read: the bytes checked may be neither
    // the old nor the new ones. (A write within the very tick of the file's
    // last change, while another program reads it, leaves no trace; such a
    // writer into the program's cache is not provided for.)
    struct stat after {};
    if (::fstat(fd, &after) != 0 || fileVersionOf(after) != origin.version)
        return false;
    if (::fdatasync(fd) == 0)
        recordCheckedStamp(checkedStampPathOf(origin.path), origin.version, header().checksum);
    return true;
}

void LibraryImage::setAside() const {
    if (setAside_.exchange(true) || origin_.path.isEmpty())
        return;
    // Only the file that was opened goes: one written since in its place
    // may be good.
    const auto now = fileVersion(origin_.path);
    const bool stillThere = now && *now == origin_.version;
    if (stillThere && ::unlink(QFile::encodeName(origin_.path).constData()) != 0) {
        SetAsideFiles::add(origin_.version);
        return;
    }
    if (stillThere)
        removeCheckedStamp(checkedStampPathOf(origin_.path));
    fileGone_ = true;
}

void LibraryImage::writeFile(const QString& path) const {
    writeFileAtomically(
        path,
        QByteArrayView(reinterpret_cast<const char*>(bytes_.data()), qsizetype(bytes_.size())),
        Flush::ToDisk);
}

}  // namespace zv::rewrite
