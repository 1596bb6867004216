#pragma once

#include <cstdint>

namespace skarmo::platform {

// One uniform generator for the whole run. Seeding starts the count of draws afresh.
void seedRandom(std::uint64_t seed);
// Draws and drops `draws` numbers, as if that many had been drawn since the seed.
void skipRandom(std::uint64_t draws);
// The numbers drawn since the generator was seeded: with the seed, where a game began.
std::uint64_t randomDraws();
// The seed a clock reading gives: the bits of the reading, so that every distinct time seeds
// differently.
std::uint64_t seedFromClock(double seconds);
// A uniform real v with 0 <= v < 1.
double randomReal();

}  // namespace skarmo::platform
