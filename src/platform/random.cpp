#include "platform/random.h"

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

double randomReal() {
    // 53 random bits give every double of [0, 1) on a grid of 2^-53, never 1 itself.
    constexpr double kUnit = 1.0 / 9007199254740992.0;
    return static_cast<double>(generator()() >> 11) * kUnit;
}

}  // namespace skarmo::platform
