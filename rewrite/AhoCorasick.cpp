#include "rewrite/AhoCorasick.h"

#include <algorithm>
#include <deque>
#include <string_view>

namespace zv::rewrite {

AhoCorasick::AhoCorasick(const std::vector<QStringView>& words) {
    buildTrie(words);
    buildTransitionTable();
    buildFailLinks();
    edges_.clear();
    edges_.shrink_to_fit();
}

void AhoCorasick::buildTransitionTable() {
    std::size_t size = 16;
    int bits = 4;
    while (size < edges_.size() * 2) {
        size *= 2;
        ++bits;
    }
    table_.assign(size, Transition{});
    mask_ = size - 1;
    shift_ = 64 - bits;
    // The root's transitions have their own array.
    for (State s = 1; s < State(nodes_.size()); ++s) {
        const Node& node = nodes_[s];
        for (std::uint32_t e = node.firstChild; e < node.firstChild + node.childCount; ++e) {
            const std::uint64_t key = (std::uint64_t(s) << 16) | edges_[e].c;
            std::size_t i = slotOf(key);
            while (table_[i].to >= 0)
                i = (i + 1) & mask_;
            table_[i] = {key, edges_[e].to};
        }
    }
}

void AhoCorasick::buildTrie(const std::vector<QStringView>& words) {
    // Inserted in sorted order, a state's existing child for the next code
    // unit can only be the child it got last, and children arrive sorted.
    std::vector<std::pair<std::u16string_view, std::int32_t>> order;
    for (std::size_t w = 0; w < words.size(); ++w)
        if (!words[w].isEmpty())
            order.emplace_back(
                std::u16string_view(reinterpret_cast<const char16_t*>(words[w].utf16()),
                                    std::size_t(words[w].size())),
                std::int32_t(w));
    // By code units, and of equal words the first first.
    std::sort(order.begin(), order.end());

    struct Built {
        State parent;
        char16_t c;
    };
    std::vector<Built> built{{-1, 0}};
    std::vector<State> lastChild{-1};
    std::vector<std::int32_t> wordOf{-1};
    for (const auto& [word, w] : order) {
        State state = kRoot;
        for (const char16_t c : word) {
            const State last = lastChild[state];
            if (last >= 0 && built[last].c == c) {
                state = last;
                continue;
            }
            const auto created = static_cast<State>(built.size());
            built.push_back({state, c});
            lastChild.push_back(-1);
            wordOf.push_back(-1);
            lastChild[state] = created;
            state = created;
        }
        if (wordOf[state] < 0)  // of equal words the first keeps its number
            wordOf[state] = w;
    }

    // Flatten: each state's children contiguous, in the order they were made.
    nodes_.assign(built.size(), Node{});
    for (std::size_t s = 1; s < built.size(); ++s)
        ++nodes_[built[s].parent].childCount;
    std::uint32_t offset = 0;
    for (std::size_t s = 0; s < nodes_.size(); ++s) {
        nodes_[s].word = wordOf[s];
        nodes_[s].firstChild = offset;
        offset += nodes_[s].childCount;
    }
    edges_.assign(offset, Edge{0, 0});
    std::vector<std::uint32_t> filled(nodes_.size(), 0);
    for (std::size_t s = 1; s < built.size(); ++s) {
        const State parent = built[s].parent;
        edges_[nodes_[parent].firstChild + filled[parent]++] = {built[s].c, static_cast<State>(s)};
    }

    rootNext_.assign(0x10000, kRoot);
    for (std::uint32_t e = 0; e < nodes_[kRoot].childCount; ++e)
        rootNext_[edges_[e].c] = edges_[e].to;
}

void AhoCorasick::buildFailLinks() {
    // Breadth first, so each state's fail target is finished before it.
    std::deque<State> queue;
    for (std::uint32_t e = 0; e < nodes_[kRoot].childCount; ++e)
        queue.push_back(edges_[e].to);
    while (!queue.empty()) {
        const State s = queue.front();
        queue.pop_front();
        const Node node = nodes_[s];
        for (std::uint32_t e = node.firstChild; e < node.firstChild + node.childCount; ++e) {
            const State to = edges_[e].to;
            const State fail = next(node.fail, edges_[e].c);  // the table is complete by now
            nodes_[to].fail = fail;
            nodes_[to].output = nodes_[fail].word >= 0 ? fail : nodes_[fail].output;
            queue.push_back(to);
        }
    }
}

AhoCorasick::State AhoCorasick::next(State state, char16_t c) const {
    while (state != kRoot) {
        const State to = child(state, c);
        if (to >= 0)
            return to;
        state = nodes_[state].fail;
    }
    return rootNext_.empty() ? kRoot : rootNext_[c];
}

}  // namespace zv::rewrite
