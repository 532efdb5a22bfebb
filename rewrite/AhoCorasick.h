#pragma once

#include "rewrite/DamagedImage.h"

#include <QStringView>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zv::rewrite {

// An Aho–Corasick automaton over UTF-16 code units: finds, in one pass over a
// text, every occurrence of every word of a fixed set, overlapping ones
// included.
//
//   AhoCorasick ac({u"起点", u"点"});
//   ac.forEachMatch(u"终点和起点", [](int word, qsizetype end) { ... });
//   // reports word 1 ending at 2, word 0 ending at 5, word 1 ending at 5
//
// The automaton is a few flat arrays (AhoCorasick::Tables) and works as well
// over arrays it owns as over arrays read from a file. States are numbered
// breadth first and the children of a state are consecutive states sorted by
// their code unit, so a state's children are found by a search in a short
// run of code units, and the states a scan visits most, the shallow ones,
// lie close together.
//
// Tables read from a file are not trusted: every state, code unit, bucket
// and word number is checked where it is taken (DamagedImageError when one
// is out of place). Since states are numbered breadth first, a fail or
// output link always leads to a smaller state number; the walks along them
// rely on that to end.
class AhoCorasick {
public:
    using State = std::int32_t;
    static constexpr State kRoot = 0;
    static constexpr std::size_t kUnits = 0x10000;

    // A state. Its children run from its first child up to the next
    // state's: the nodes hold one more, past the last state, where the last
    // state's children end.
    struct Node {
        State fail = kRoot;
        State output = -1;       // nearest state on the fail chain that ends a word
        std::int32_t word = -1;  // the word ending exactly here
        std::uint32_t firstChild = 0;
    };

    struct Tables {
        std::vector<Node> nodes;
        std::vector<char16_t> units;  // the code unit on the edge into each state
        std::vector<State> rootNext;  // the root's transitions, one per code unit
        // One open-addressing hash table for the children of every state of
        // many children: a slot holds a child, found by its parent state and
        // its code unit. Each node thus stays at four numbers.
        std::vector<std::uint32_t> buckets;
    };

    // A word and the number it is reported by.
    struct Word {
        std::u16string_view text;
        std::int32_t number;
    };
    // Builds the tables. Empty words are never found; of equal words the one
    // with the lowest number is reported.
    static Tables build(std::vector<Word> words);
    // Puts words in the order buildSorted needs: by code units, and of equal
    // words the lowest number first. Empty words are dropped.
    static void sortWords(std::vector<Word>& words);
    // Builds the tables from words so sorted.
    static Tables buildSorted(const std::vector<Word>& words);
    // Fills the hash buckets of the children of states of many children, the
    // root's aside: its transitions are all in rootNext.
    static void fillSlots(Tables& t);

    AhoCorasick() = default;
    // Words are numbered by their place in the list.
    explicit AhoCorasick(const std::vector<QStringView>& words);
    // Refers to tables that outlive it, with as many states as code units
    // and one node more; words are numbered below `words`.
    AhoCorasick(std::span<const Node> nodes, std::span<const char16_t> units,
                std::span<const State> rootNext, std::span<const std::uint32_t> buckets,
                std::uint32_t words)
        : nodes_(nodes), units_(units), rootNext_(rootNext), buckets_(buckets), words_(words) {}

    // A state with more children than this finds them through the hash buckets.
    static constexpr std::uint32_t kFewChildren = 8;
    // The number of hash buckets for `children` children of states of many,
    // and the slot a state's child of a code unit hashes to.
    static std::size_t bucketCount(std::size_t children) {
        return children == 0 ? 0 : std::bit_ceil(children * 2);
    }
    static std::size_t bucketOf(State state, char16_t c, std::size_t bucketCount) {
        const std::uint64_t key = std::uint64_t(std::uint32_t(state)) << 16 | c;
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (bucketCount - 1);
    }

    // The state after reading one more code unit. Inline in every scan: a
    // call for each code unit would cost about as much as the step itself.
    [[gnu::always_inline]] State next(State state, char16_t c) const {
        while (state != kRoot) {
            const State to = child(state, c);
            if (to >= 0)
                return to;
            state = failOf(state);
        }
        return rootNext_.empty() ? kRoot : fromRoot(c);
    }

    // Calls onMatch(word) for each word that ends in this state.
    template <typename OnMatch>
    void forEachWordEndingIn(State state, OnMatch&& onMatch) const {
        const Node& node = nodes_[std::size_t(state)];
        if (node.word >= 0)
            onMatch(checkedWord(node.word));
        for (State s = node.output, from = state; s > 0;
             from = s, s = nodes_[std::size_t(s)].output) {
            if (s >= from)
                throwDamaged("an output link that does not lead back");
            onMatch(checkedWord(nodes_[std::size_t(s)].word));
        }
    }

    // Calls onMatch(word, end) for every occurrence in text, end being the
    // position just after the occurrence.
    template <typename OnMatch>
    void forEachMatch(QStringView text, OnMatch&& onMatch) const {
        State state = kRoot;
        for (qsizetype i = 0; i < text.size(); ++i) {
            state = next(state, text[i].unicode());
            if (state != kRoot)
                forEachWordEndingIn(state, [&](int word) { onMatch(word, i + 1); });
        }
    }

    bool empty() const { return units_.size() <= 1; }

    // The number of the word that is exactly `text`, or -1.
    std::int32_t numberOf(std::u16string_view text) const {
        if (units_.size() <= 1 || text.empty())
            return -1;
        State state = fromRoot(text.front());
        for (const char16_t c : text.substr(1))
            if (state == kRoot || (state = child(state, c)) < 0)
                return -1;
        if (state == kRoot)
            return -1;
        return nodes_[std::size_t(state)].word;
    }

private:
    State fromRoot(char16_t c) const {
        const State to = rootNext_[c];
        if (std::size_t(std::uint32_t(to)) >= units_.size())
            throwDamaged("a transition of the root to no state");
        return to;
    }
    State failOf(State state) const {
        const State fail = nodes_[std::size_t(state)].fail;
        if (std::uint32_t(fail) >= std::uint32_t(state))
            throwDamaged("a fail link that does not lead back");
        return fail;
    }
    std::int32_t checkedWord(std::int32_t word) const {
        if (std::uint32_t(word) >= words_)
            throwDamaged("a word number beyond the words");
        return word;
    }

    // The children are states, numbered as the code units on their edges.
    // A state's children end where the next state's begin: a count that
    // goes below zero wraps to one far beyond the states.
    State child(State state, char16_t c) const {
        const std::uint32_t first = nodes_[std::size_t(state)].firstChild;
        const std::uint32_t count = nodes_[std::size_t(state) + 1].firstChild - first;
        if (std::uint64_t(first) + count > units_.size())
            throwDamaged("children beyond the states");
        if (count > kFewChildren)
            return hashedChild(state, first, count, c);
        const char16_t* children = units_.data() + first;
        for (const char16_t* p = children; p < children + count; ++p)
            if (*p == c)
                return State(p - units_.data());
        return -1;
    }
    // A table of at least twice as many buckets as children always has an
    // empty one: a table without ends the search after one round. A slot
    // may hold another state's child, which the search passes over.
    State hashedChild(State state, std::uint32_t first, std::uint32_t count, char16_t c) const {
        const std::size_t size = buckets_.size();
        if (size == 0)
            throwDamaged("a state of many children without hash buckets");
        for (std::size_t i = bucketOf(state, c, size), probes = 0; probes < size;
             i = (i + 1) & (size - 1), ++probes) {
            const std::uint32_t to = buckets_[i];
            if (to == 0)
                return -1;
            if (to >= units_.size())
                throwDamaged("a hash bucket naming no state");
            if (units_[to] == c && to - first < count)
                return State(to);
        }
        throwDamaged("hash buckets without an empty one");
    }

    std::shared_ptr<const Tables> owned_;
    std::span<const Node> nodes_;
    std::span<const char16_t> units_;
    std::span<const State> rootNext_;
    std::span<const std::uint32_t> buckets_;
    std::uint32_t words_ = 0;
};

}  // namespace zv::rewrite
