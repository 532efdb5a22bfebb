#pragma once

#include <cstdint>
#include <random>

namespace zv::rewrite {

// The random draws of the keyword phase. Tests give their own.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number drawn uniformly from 0 to n - 1.
    virtual int below(int n) = 0;
};

// Draws from a seeded Mersenne Twister: the same seed gives the same draws.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    // Seeded from the clock and the system's entropy, so runs differ.
    static std::uint64_t freshSeed();

    int below(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace zv::rewrite
