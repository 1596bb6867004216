#pragma once

#include <string_view>

namespace skarmo::server {

inline constexpr std::size_t kLongestName = 20;

// A player's name: 1 to 20 of ASCII letters, digits, space, '-', '_' and '.'. Every other byte
// (so every control, bidirectional or zero-width character, which UTF-8 writes with bytes over
// 127) is refused, and a name shown anywhere needs no escaping beyond HTML's.
bool isPlayerName(std::string_view name);

}  // namespace skarmo::server
