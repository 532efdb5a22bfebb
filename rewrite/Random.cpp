#include "rewrite/Random.h"

#include <xxhash.h>
#include <QByteArray>
#include <chrono>

namespace zv::rewrite {

std::uint64_t SeededRandom::freshSeed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(ticks) ^ (std::uint64_t(std::random_device{}()) << 32);
}

std::uint64_t seedFor(std::uint64_t seed, QStringView name) {
    const QByteArray bytes = name.toUtf8();
    constexpr std::uint64_t kBelowSignBit = ~(std::uint64_t(1) << 63);
    return XXH3_64bits_withSeed(bytes.constData(), std::size_t(bytes.size()), seed) & kBelowSignBit;
}

}  // namespace zv::rewrite
