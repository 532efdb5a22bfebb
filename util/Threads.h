#pragma once

#include <sched.h>
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace zv {

// The processors this process may run on (taskset, a container's CPU set),
// which may be fewer than the machine has.
inline unsigned allowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The threads to use: as many as asked, or one per allowed processor when
// asked for 0.
inline unsigned threadsFor(unsigned asked) {
    return asked ? asked : allowedProcessors();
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
