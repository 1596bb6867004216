#pragma once

#include <cstdint>

namespace skarmo::platform {

// One uniform generator for the whole run.
void seedRandom(std::uint64_t seed);
// A uniform real v with 0 <= v < 1.
double randomReal();

}  // namespace skarmo::platform
