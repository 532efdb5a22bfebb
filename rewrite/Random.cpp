#include "rewrite/Random.h"

#include <chrono>

namespace zv::rewrite {

std::uint64_t SeededRandom::freshSeed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(ticks) ^ (std::uint64_t(std::random_device{}()) << 32);
}

}  // namespace zv::rewrite
