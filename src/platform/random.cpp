#include "platform/random.h"

#include <cstring>
#include <random>

namespace skarmo::platform {
namespace {

std::mt19937_64& generator() {
    static std::mt19937_64 engine;
    return engine;
}

}  // namespace

void seedRandom(std::uint64_t seed) {
    generator().seed(seed);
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
    return static_cast<double>(generator()() >> 11) * kUnit;
}

}  // namespace skarmo::platform
