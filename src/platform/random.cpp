/*
 * Draws from one shared 64-bit Mersenne Twister and counts the draws beside it. Seed and count
 * together fix its state: seeding alike and skipping that count resumes the sequence.
 */
#include "platform/random.h"

#include <cstring>
#include <random>

namespace skarmo::platform {
namespace {

std::mt19937_64& generator() {
    static std::mt19937_64 engine;
    return engine;
}

std::uint64_t drawsSinceSeed = 0;

}  // namespace

void seedRandom(std::uint64_t seed) {
    generator().seed(seed);
    drawsSinceSeed = 0;
}

void skipRandom(std::uint64_t count) {
    generator().discard(count);
    drawsSinceSeed += count;
}

std::uint64_t randomDraws() {
    return drawsSinceSeed;
}

std::uint64_t seedFromClock(double seconds) {
    static_assert(sizeof(seconds) == sizeof(std::uint64_t));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    return bits;
}

double randomReal() {
    // 53 random bits give every double of [0, 1) on a grid of 2^-53, never 1 itself.
    constexpr double kUnit = 1.0 / 9007199254740992.0;
    // Each call takes exactly one engine number; taking more would put skipRandom() out of step.
    ++drawsSinceSeed;
    return static_cast<double>(generator()() >> 11) * kUnit;
}

}  // namespace skarmo::platform
