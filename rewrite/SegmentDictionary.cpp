#include "rewrite/SegmentDictionary.h"

#include "util/CheckedStamp.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"

#include <xxhash.h>
#include <QDir>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv::rewrite {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'S', 'E', 'G', 'D', 'I', 'C'};
// Moves on with any change to the layout or to what compiling puts in.
constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kChecksummedFrom = 16;  // after the magic and the checksum
constexpr std::size_t kRootUnits = 65536;
constexpr double kNotAWord = std::numeric_limits<double>::infinity();
static_assert(sizeof(SegmentDictionary::Node) == 16, "four states a line of the cache");
// The sizes of a table of pairs a header may give.
constexpr std::uint32_t kMinPairSlotsLog2 = 4;
constexpr std::uint32_t kMaxPairSlotsLog2 = 31;

std::size_t aligned(std::size_t offset) {
    return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

template <typename T>
std::span<const std::byte> asBytes(const std::vector<T>& v) {
    return std::as_bytes(std::span<const T>(v));
}

using Frequencies = std::unordered_map<std::u16string, std::uint64_t>;

// A frequency as jieba reads it: decimal digits.
bool parseFrequency(QByteArrayView digits, std::uint64_t& frequency) {
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    frequency = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        frequency = frequency * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// "word frequency [tag]", as jieba splits it: at single spaces.
bool parseLine(QByteArrayView line, QByteArrayView& word, std::uint64_t& frequency) {
    const qsizetype space = line.indexOf(' ');
    if (space <= 0)
        return false;
    word = line.first(space);
    const QByteArrayView rest = line.sliced(space + 1);
    const qsizetype tag = rest.indexOf(' ');
    return parseFrequency(tag < 0 ? rest : rest.first(tag), frequency);
}

// Each line's word and frequency, the last given for a word, and the sum of
// every line's frequency.
Frequencies readLines(QByteArrayView text, std::uint64_t& total) {
    Frequencies frequencies;
    total = 0;
    qsizetype lineNumber = 0;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QByteArrayView word;
        std::uint64_t frequency = 0;
        if (!parseLine(line, word, frequency))
            throw std::invalid_argument("not \"word frequency [tag]\" at line " +
                                        std::to_string(lineNumber));
        const QString utf16 = QString::fromUtf8(word);
        frequencies[std::u16string(reinterpret_cast<const char16_t*>(utf16.utf16()),
                                   std::size_t(utf16.size()))] = frequency;
        total += frequency;
    }
    return frequencies;
}

// The trie's arrays, its states numbered breadth first: the prefixes of one
// length in sorted order follow those one shorter, so that the children of
// each state are consecutive and sorted.
class TrieBuilder {
public:
    TrieBuilder(const Frequencies& frequencies, std::uint64_t total) {
        std::vector<std::pair<std::u16string_view, std::uint64_t>> words(frequencies.begin(),
                                                                         frequencies.end());
        std::sort(words.begin(), words.end());
        std::size_t longest = 0;
        for (const auto& word : words)
            longest = std::max(longest, word.first.size());
        const double logTotal = std::log(double(total));
        unknownLogProbability = std::log(1.0) - logTotal;
        units.push_back(0);
        childCount.push_back(0);
        logProbabilities.push_back(kNotAWord);
        std::vector<std::uint32_t> stateOf(words.size(), 0);
        for (std::size_t length = 1; length <= longest; ++length)
            addLevel(words, length, logTotal, stateOf);
        longestWord = std::uint32_t(longest);
    }

    // The table of the states two units deep, at most half full.
    std::vector<SegmentDictionary::Pair> pairs(std::uint32_t& slotsLog2,
                                               std::uint32_t& probes) const {
        slotsLog2 = kMinPairSlotsLog2;
        while ((std::size_t(1) << slotsLog2) < 2 * secondUnits.size())
            ++slotsLog2;
        const std::size_t mask = (std::size_t(1) << slotsLog2) - 1;
        std::vector<SegmentDictionary::Pair> table(mask + 1, SegmentDictionary::Pair{0, 0});
        probes = 0;
        for (const auto& [units, state] : secondUnits) {
            std::size_t slot = SegmentDictionary::pairSlot(units, slotsLog2);
            std::uint32_t probe = 0;
            for (; table[slot].state != 0; ++probe)
                slot = (slot + 1) & mask;
            table[slot] = {units, state};
            probes = std::max(probes, probe);
        }
        return table;
    }

    // The states as the file holds them, and the one that closes the last.
    std::vector<SegmentDictionary::Node> nodes() const {
        std::vector<SegmentDictionary::Node> nodes;
        nodes.reserve(units.size() + 1);
        std::uint32_t firstChild = 1;
        for (std::size_t s = 0; s < units.size(); ++s) {
            nodes.push_back({logProbabilities[s], firstChild, units[s], 0});
            firstChild += childCount[s];
        }
        nodes.push_back({kNotAWord, firstChild, 0, 0});
        return nodes;
    }

    std::vector<std::uint32_t> rootChildren = std::vector<std::uint32_t>(kRootUnits, 0);
    std::vector<char16_t> units;
    std::vector<std::uint32_t> childCount;
    std::vector<SegmentDictionary::Pair> secondUnits;
    std::vector<double> logProbabilities;
    std::uint32_t wordCount = 0;
    std::uint32_t longestWord = 0;
    double unknownLogProbability = 0;

private:
    // The states of the prefixes of `length` units; stateOf[w] moves from
    // the state of word w's prefix one shorter to that of this one.
    void addLevel(const std::vector<std::pair<std::u16string_view, std::uint64_t>>& words,
                  std::size_t length, double logTotal, std::vector<std::uint32_t>& stateOf) {
        std::u16string_view previous;
        std::uint32_t state = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::u16string_view word = words[w].first;
            if (word.size() < length)
                continue;
            const std::u16string_view prefix = word.substr(0, length);
            if (state == 0 || prefix != previous) {
                state = std::uint32_t(units.size());
                units.push_back(prefix.back());
                ++childCount[stateOf[w]];
                childCount.push_back(0);
                logProbabilities.push_back(kNotAWord);
                if (length == 1)
                    rootChildren[prefix.back()] = state;
                if (length == 2)
                    secondUnits.push_back({std::uint32_t(prefix[0]) << 16 | prefix[1], state});
                previous = prefix;
            }
            stateOf[w] = state;
            // A frequency of 0 leaves a mere prefix, as in jieba.
            if (word.size() == length && words[w].second > 0) {
                logProbabilities[state] = std::log(double(words[w].second)) - logTotal;
                ++wordCount;
            }
        }
    }
};

}  // namespace

SegmenterError::SegmenterError(QString message)
    : std::runtime_error(message.toStdString()), message_(std::move(message)) {}

SegmenterError SegmenterError::ofFile(const QString& file, const QString& reason) {
    return SegmenterError(
        QStringLiteral("无法按词替换：分词词典“%1”%2请重新安装本程序。").arg(file, reason));
}

QByteArray SegmentDictionary::compile(QByteArrayView text) {
    std::uint64_t total = 0;
    const Frequencies frequencies = readLines(text, total);
    if (total == 0)
        throw std::invalid_argument("no word with a frequency");
    const TrieBuilder trie(frequencies, total);

    const std::vector<Node> nodes = trie.nodes();
    std::uint32_t pairSlotsLog2 = 0;
    std::uint32_t pairProbes = 0;
    const std::vector<Pair> pairs = trie.pairs(pairSlotsLog2, pairProbes);
    const std::span<const std::byte> parts[kSectionCount] = {asBytes(trie.rootChildren),
                                                             asBytes(nodes), asBytes(pairs)};
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.byteOrder = kByteOrder;
    header.stateCount = std::uint32_t(trie.units.size());
    header.wordCount = trie.wordCount;
    header.longestWord = trie.longestWord;
    header.pairSlotsLog2 = pairSlotsLog2;
    header.pairProbes = pairProbes;
    header.frequencyTotal = total;
    header.unknownLogProbability = trie.unknownLogProbability;
    std::size_t size = aligned(sizeof(Header));
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        header.sections[s] = {size, parts[s].size()};
        size = aligned(size + parts[s].size());
    }
    header.size = size;

    QByteArray bytes(qsizetype(size), '\0');
    auto* data = reinterpret_cast<std::byte*>(bytes.data());
    std::memcpy(data, &header, sizeof header);
    for (std::size_t s = 0; s < kSectionCount; ++s)
        std::memcpy(data + header.sections[s].offset, parts[s].data(), parts[s].size());
    seal({data, size});
    return bytes;
}

void SegmentDictionary::seal(std::span<std::byte> bytes) {
    const std::uint64_t checksum =
        XXH3_64bits(bytes.data() + kChecksummedFrom, bytes.size() - kChecksummedFrom);
    std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

namespace {

MappedFile mapped(const QString& path) {
    try {
        // Only the pages a text's lookups need are read, once the checksum
        // is known to hold.
        return MappedFile(path, MappedFile::Preload::No);
    } catch (const FileError& e) {
        throw SegmenterError::ofFile(path, e.reason());
    }
}

// Where the note that a dictionary's checksum held is kept: in the user's
// cache, under a name made from its path, never beside it: an installed
// dictionary's folder belongs to the package, even for root.
QString stampPathOf(const QString& path) {
    return userCacheFolder() + u'/' + nameForPath(path) + QStringLiteral(".dict.checked");
}

}  // namespace

// The whole checksum is read once for each version of the file: a note in
// the user's cache vouches for it to later processes, so
// that a process maps the file and reads only the pages it needs.
SegmentDictionary::SegmentDictionary(const QString& path) : file_(mapped(path)) {
    const std::optional<FileVersion> version = fileVersion(path);
    const QString stamp = stampPathOf(path);
    const bool vouched = version && bytes().size() >= sizeof(Header) &&
                         std::uint64_t(version->size) == bytes().size() &&
                         checkedStampVouchesFor(stamp, *version, header().checksum);
    if (!wellFormed(!vouched))
        damaged();
    // Noted only when the file did not change while it was read.
    if (!vouched && version && fileVersion(path) == version) {
        QDir().mkpath(userCacheFolder());
        recordCheckedStamp(stamp, *version, header().checksum);
    }
    stateCount_ = header().stateCount;
    rootChildren_ = section<State>(kRootChildren).data();
    nodes_ = section<Node>(kStates).data();
    pairs_ = section<Pair>(kPairs).data();
    pairSlotsLog2_ = header().pairSlotsLog2;
    pairSlotMask_ = (std::uint32_t(1) << pairSlotsLog2_) - 1;
    pairProbes_ = header().pairProbes;
}

// The header, the bounds of each section and the checksum; the state
// numbers inside are checked where they are used.
bool SegmentDictionary::wellFormed(bool checksum) const {
    const std::span<const std::byte> all = bytes();
    if (all.size() < sizeof(Header))
        return false;
    const Header& h = header();
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat ||
        h.byteOrder != kByteOrder || h.size != all.size() || h.stateCount == 0 ||
        (checksum &&
         h.checksum != XXH3_64bits(all.data() + kChecksummedFrom, all.size() - kChecksummedFrom)))
        return false;
    if (h.pairSlotsLog2 < kMinPairSlotsLog2 || h.pairSlotsLog2 > kMaxPairSlotsLog2 ||
        h.pairProbes >> h.pairSlotsLog2 != 0)
        return false;
    const std::size_t itemSize[kSectionCount] = {sizeof(State), sizeof(Node), sizeof(Pair)};
    const std::uint64_t items[kSectionCount] = {kRootUnits, std::uint64_t(h.stateCount) + 1,
                                                std::uint64_t(1) << h.pairSlotsLog2};
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const Extent& e = h.sections[s];
        if (e.offset % kAlignment != 0 || e.offset < sizeof(Header) || e.offset > all.size() ||
            e.bytes > all.size() - e.offset || e.bytes != items[s] * itemSize[s])
            return false;
    }
    return true;
}

void SegmentDictionary::damaged() const {
    throw SegmenterError::ofFile(path(), QStringLiteral("已损坏。"));
}

}  // namespace zv::rewrite
