#pragma once

#include <cstdint>

// The truth values of the game's flags and of the string list's answers: -1 is true, 0 false.
namespace skarmo::util {

inline constexpr std::int32_t kTrue = -1;
inline constexpr std::int32_t kFalse = 0;

}  // namespace skarmo::util
