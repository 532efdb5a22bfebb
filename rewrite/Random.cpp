#include "rewrite/Random.h"

#include <xxhash.h>
#include <QByteArray>
#include <chrono>
#include <random>

namespace zv::rewrite {

std::uint64_t SeededRandom::freshSeed() {
    // Opening the system's source costs more than a short rewrite: once a
    // thread, then a generator of its own.
    thread_local std::mt19937_64 source{std::random_device{}()};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(ticks) ^ source();
}

std::uint64_t seedFor(std::uint64_t seed, QStringView name) {
    const QByteArray bytes = name.toUtf8();
    constexpr std::uint64_t kBelowSignBit = ~(std::uint64_t(1) << 63);
    return XXH3_64bits_withSeed(bytes.constData(), std::size_t(bytes.size()), seed) & kBelowSignBit;
}

}  // namespace zv::rewrite
