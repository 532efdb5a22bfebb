#pragma once

#include <QStringView>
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

// The seed of one article among many, from the run's seed and the
// article's own name (a stream record's id): the same on every machine and
// in every process, whatever else is rewritten beside it, so a record
// rewritten anywhere draws the same keywords. XXH3 of the name's UTF-8 with
// the run's seed, kept below 2^63 so that `rewrite --seed` takes it and
// rewrites the article alone the same way.
std::uint64_t seedFor(std::uint64_t seed, QStringView name);

}  // namespace zv::rewrite
