#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace zv {

// The threads to use: as many as asked, or one per core when asked for 0.
inline unsigned threadsFor(unsigned asked) {
    return asked ? asked : std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(p) for every part p below `parts`: part 0 on the calling thread,
// the others each on a thread of its own. Returns when all are done; the
// work must not throw.
template <typename Work>
void runParts(std::size_t parts, Work&& work) {
    std::vector<std::thread> helpers;
    for (std::size_t p = 1; p < parts; ++p)
        helpers.emplace_back([&work, p] { work(p); });
    work(std::size_t(0));
    for (auto& helper : helpers)
        helper.join();
}

}  // namespace zv
