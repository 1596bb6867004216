#pragma once

#include <cstdint>

namespace skarmo::game {

// What stands on a board cell; the codes are fixed because the board stores them as signed
// 32-bit values.
enum class CellKind : std::int32_t {
    Empty = 0,
    Debris = 1,
    Exit = 2,
    Robot = 3,
    Player = 4,
};

}  // namespace skarmo::game
