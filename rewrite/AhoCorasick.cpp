#include "rewrite/AhoCorasick.h"

#include <algorithm>
#include <utility>

namespace zv::rewrite {

namespace {

// A word with its first four code units packed into one number, so that most
// comparisons compare two numbers; only words that agree on those look
// further.
struct Keyed {
    std::uint64_t key;
    AhoCorasick::Word word;

    explicit Keyed(const AhoCorasick::Word& w) : key(0), word(w) {
        for (std::size_t i = 0; i < 4; ++i)
            key = key << 16 | (i < w.text.size() ? w.text[i] : 0);
    }
    friend bool operator<(const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        const int order = a.word.text.compare(b.word.text);
        return order != 0 ? order < 0 : a.word.number < b.word.number;
    }
};

}  // namespace

// A counting sort on the first code unit leaves short runs for the
// comparison sort.
void AhoCorasick::sortWords(std::vector<Word>& words) {
    std::erase_if(words, [](const Word& w) { return w.text.empty(); });
    std::vector<std::uint32_t> start(AhoCorasick::kUnits + 1, 0);
    for (const Word& w : words)
        ++start[std::size_t(w.text.front()) + 1];
    for (std::size_t c = 0; c < AhoCorasick::kUnits; ++c)
        start[c + 1] += start[c];
    std::vector<Keyed> sorted(words.size(), Keyed(Word{u"", 0}));
    std::vector<std::uint32_t> filled(start.begin(), start.end() - 1);
    for (const Word& w : words)
        sorted[filled[w.text.front()]++] = Keyed(w);
    for (std::size_t c = 0; c < AhoCorasick::kUnits; ++c)
        if (start[c + 1] - start[c] > 1)
            std::sort(sorted.begin() + start[c], sorted.begin() + start[c + 1]);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        words[i] = sorted[i].word;
}

namespace {

// The states of one depth, each with the run of sorted words that pass
// through it.
struct Reach {
    AhoCorasick::State state;
    std::uint32_t first;
    std::uint32_t last;
};

// Makes the trie a depth at a time: the words through a state form one run
// of the sorted list, those that end there come first, and the rest fall
// into one run per next code unit. Children are thus made together, in
// order, and states are numbered breadth first.
void buildTrie(const std::vector<AhoCorasick::Word>& words, AhoCorasick::Tables& t) {
    std::size_t units = 1;  // no more states than code units in the words, and the root
    for (const auto& w : words)
        units += w.text.size();
    t.nodes.reserve(units + 1);
    t.units.reserve(units);
    t.nodes.assign(1, AhoCorasick::Node{});
    t.units.assign(1, u'\0');
    std::vector<Reach> depth{{AhoCorasick::kRoot, 0, std::uint32_t(words.size())}};
    std::vector<Reach> deeper;
    for (std::size_t d = 0; !depth.empty(); ++d) {
        deeper.clear();
        for (const Reach& r : depth) {
            std::uint32_t i = r.first;
            for (; i < r.last && words[i].text.size() == d; ++i)
                if (t.nodes[std::size_t(r.state)].word < 0)
                    t.nodes[std::size_t(r.state)].word = words[i].number;
            const auto firstChild = std::uint32_t(t.nodes.size());
            while (i < r.last) {
                const char16_t c = words[i].text[d];
                std::uint32_t j = i + 1;
                while (j < r.last && words[j].text[d] == c)
                    ++j;
                deeper.push_back({AhoCorasick::State(t.nodes.size()), i, j});
                t.nodes.emplace_back();
                t.units.push_back(c);
                i = j;
            }
            t.nodes[std::size_t(r.state)].firstChild = firstChild;
        }
        std::swap(depth, deeper);
    }
    // Where the last state's children end.
    t.nodes.push_back(AhoCorasick::Node{.firstChild = std::uint32_t(t.nodes.size())});
}

// A state's children, as the first and one past the last.
std::pair<std::uint32_t, std::uint32_t> childrenOf(const AhoCorasick::Tables& t, std::size_t s) {
    return {t.nodes[s].firstChild, t.nodes[s + 1].firstChild};
}

}  // namespace

void AhoCorasick::fillSlots(Tables& t) {
    const std::size_t states = t.units.size();
    std::size_t hashed = 0;
    for (std::size_t s = 1; s < states; ++s) {
        const auto [first, end] = childrenOf(t, s);
        if (end - first > kFewChildren)
            hashed += end - first;
    }
    const std::size_t size = bucketCount(hashed);
    t.buckets.assign(size, 0);
    for (std::size_t s = 1; s < states && size > 0; ++s) {
        const auto [first, end] = childrenOf(t, s);
        if (end - first <= kFewChildren)
            continue;
        for (std::uint32_t to = first; to < end; ++to) {
            std::size_t i = bucketOf(State(s), t.units[to], size);
            while (t.buckets[i] != 0)
                i = (i + 1) & (size - 1);
            t.buckets[i] = to;
        }
    }
}

AhoCorasick::Tables AhoCorasick::build(std::vector<Word> words) {
    sortWords(words);
    return buildSorted(words);
}

AhoCorasick::Tables AhoCorasick::buildSorted(const std::vector<Word>& words) {
    Tables t;
    buildTrie(words, t);

    fillSlots(t);
    t.rootNext.assign(kUnits, kRoot);
    const auto [firstOfRoot, endOfRoot] = childrenOf(t, 0);
    for (std::uint32_t s = firstOfRoot; s < endOfRoot; ++s)
        t.rootNext[t.units[s]] = State(s);

    // In breadth-first order each state's fail target is finished before it.
    // Only the transitions are used here, never a word number.
    const AhoCorasick automaton(t.nodes, t.units, t.rootNext, t.buckets, 0);
    for (std::size_t s = 1; s < t.units.size(); ++s) {
        const auto [first, end] = childrenOf(t, s);
        for (std::uint32_t to = first; to < end; ++to) {
            const State fail = automaton.next(t.nodes[s].fail, t.units[to]);
            t.nodes[to].fail = fail;
            t.nodes[to].output =
                t.nodes[std::size_t(fail)].word >= 0 ? fail : t.nodes[std::size_t(fail)].output;
        }
    }
    return t;
}

AhoCorasick::AhoCorasick(const std::vector<QStringView>& words) {
    std::vector<Word> numbered;
    numbered.reserve(words.size());
    for (std::size_t w = 0; w < words.size(); ++w)
        numbered.push_back(
            {std::u16string_view(words[w].utf16(), std::size_t(words[w].size())), std::int32_t(w)});
    owned_ = std::make_shared<const Tables>(build(std::move(numbered)));
    nodes_ = owned_->nodes;
    units_ = owned_->units;
    rootNext_ = owned_->rootNext;
    buckets_ = owned_->buckets;
    words_ = std::uint32_t(words.size());
}

}  // namespace zv::rewrite
