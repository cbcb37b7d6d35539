// The tests' and benchmarks' random numbers: seeded engines whose sequences the standard (or
// the few lines below) fixes, with our own distributions, so that a seed gives the same prints
// on every platform and library. The standard distributions are left to each library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>

namespace trel::test {

// splitmix64: a few lines, the same sequence everywhere. A uniform random bit generator.
class SplitMix64 {
public:
    using result_type = std::uint64_t;
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

// Numbers from a 64-bit engine. Each draw takes one value of the engine.
template <class Engine>
class BasicRandom {
public:
    explicit BasicRandom(std::uint64_t seed) : engine_(seed) {}

    // The engine's next value.
    std::uint64_t bits() { return engine_(); }
    // Uniform in [0, 1), from the top 53 bits.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1p-53;
    }
    // Uniform in 0 .. n-1, with the slight bias of the modulo. REQUIRES: n > 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    bool chance(double p) { return unit() < p; }
    template <class T, std::size_t N>
    T pick(const std::array<T, N>& from) {
        return from[below(N)];
    }

private:
    Engine engine_;
};

using Random = BasicRandom<std::mt19937_64>;

}  // namespace trel::test
