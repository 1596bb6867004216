#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace skarmo::platform {

// A uniform generator that owns its engine and counts the numbers drawn since its seed, so that
// its seed and its draws alone say where it stands. A copy draws what the original would.
class Random {
public:
    Random() = default;
    explicit Random(std::uint64_t seed) { reseed(seed); }

    // Starts afresh from `seed`, with no draws.
    void reseed(std::uint64_t seed) {
        engine_.seed(seed);
        seed_ = seed;
        draws_ = 0;
    }
    // Draws and drops `count` numbers, as if that many had been drawn.
    void skip(std::uint64_t count) {
        engine_.discard(count);
        draws_ += count;
    }
    std::uint64_t seed() const { return seed_; }
    // The numbers drawn since the seed: with the seed, where a game began.
    std::uint64_t draws() const { return draws_; }
    // A uniform real v with 0 <= v < 1.
    double real() {
        // 53 random bits give every double of [0, 1) on a grid of 2^-53, never 1 itself.
        constexpr double kUnit = 1.0 / 9007199254740992.0;
        ++draws_;
        return static_cast<double>(engine_() >> 11) * kUnit;
    }

    bool operator==(const Random&) const = default;

private:
    // The engine's own default seed, as a generator never seeded starts from.
    std::uint64_t seed_ = std::mt19937_64::default_seed;
    std::uint64_t draws_ = 0;
    std::mt19937_64 engine_;
};

// The seed a clock reading gives: the bits of the reading, so that every distinct time seeds
// differently.
std::uint64_t seedFromClock(double seconds);
// The seed of the day `date` (YYYY-MM-DD): FNV-1a of its ten bytes, 64 bits.
std::uint64_t dailySeed(std::string_view date);

}  // namespace skarmo::platform
