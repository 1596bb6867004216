#pragma once

#include <cstdint>

namespace skarmo::platform {

// One uniform generator for the whole run.
void seedRandom(std::uint64_t seed);
// The seed a clock reading gives: the bits of the reading, so that every distinct time seeds
// differently.
std::uint64_t seedFromClock(double seconds);
// A uniform real v with 0 <= v < 1.
double randomReal();

}  // namespace skarmo::platform
