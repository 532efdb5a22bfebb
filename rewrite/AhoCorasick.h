#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

namespace zv::rewrite {

// An Aho–Corasick automaton over UTF-16 code units: finds, in one pass over a
// text, every occurrence of every word of a fixed set, overlapping ones
// included.
//
//   AhoCorasick ac({u"起点", u"点"});
//   ac.forEachMatch(u"终点和起点", [](int word, qsizetype end) { ... });
//   // reports word 1 ending at 2, word 0 ending at 5, word 1 ending at 5
class AhoCorasick {
public:
    using State = std::int32_t;
    static constexpr State kRoot = 0;

    AhoCorasick() = default;
    // Words are numbered by their place in the list; empty words are never found.
    explicit AhoCorasick(const std::vector<QStringView>& words);

    // The state after reading one more code unit.
    State next(State state, char16_t c) const;

    // Calls onMatch(word, state) for each word that ends in this state.
    template <typename OnMatch>
    void forEachWordEndingIn(State state, OnMatch&& onMatch) const {
        for (State s = nodes_[state].word >= 0 ? state : nodes_[state].output; s > 0;
             s = nodes_[s].output)
            onMatch(nodes_[s].word);
    }

    // Calls onMatch(word, end) for every occurrence in text, end being the
    // position just after the occurrence.
    template <typename OnMatch>
    void forEachMatch(QStringView text, OnMatch&& onMatch) const {
        State state = kRoot;
        for (qsizetype i = 0; i < text.size(); ++i) {
            state = next(state, text[i].unicode());
            forEachWordEndingIn(state, [&](int word) { onMatch(word, i + 1); });
        }
    }

    bool empty() const { return nodes_.size() <= 1; }

private:
    struct Node {
        State fail = kRoot;
        State output = -1;       // nearest state on the fail chain that ends a word
        std::int32_t word = -1;  // the word ending exactly here
        std::uint32_t firstChild = 0;
        std::uint32_t childCount = 0;
    };
    struct Edge {
        char16_t c;
        State to;
    };

    void buildTrie(const std::vector<QStringView>& words);
    void buildTransitionTable();
    void buildFailLinks();
    State child(State state, char16_t c) const {
        std::uint64_t key = (std::uint64_t(state) << 16) | c;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask_) {
            const Transition& t = table_[i];
            if (t.key == key)
                return t.to;
            if (t.to < 0)
                return -1;
        }
    }
    std::size_t slotOf(std::uint64_t key) const {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    // Every transition but the root's, in an open-addressing hash table keyed
    // by state and code unit: one probe finds most of them.
    struct Transition {
        std::uint64_t key = 0;
        State to = -1;
    };

    std::vector<Node> nodes_{Node{}};
    std::vector<Edge> edges_;      // children of each node while building
    std::vector<State> rootNext_;  // the root's transitions, one per code unit
    std::vector<Transition> table_;
    std::size_t mask_ = 0;
    int shift_ = 64;
};

}  // namespace zv::rewrite
