#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/grid_point.h"

namespace skarmo::game {

namespace step_distance_detail {

// Every offset between a cell a robot may enter (columns 1..79) and a cell of the board.
inline constexpr std::int32_t kMaxDx = 79;
inline constexpr std::int32_t kMaxDy = 57;

// The largest r with r * r <= n, in whole numbers.
constexpr std::int32_t rootRoundedDown(std::int32_t n) {
    std::int32_t root = 0;
    while ((root + 1) * (root + 1) <= n) {
        ++root;
    }
    return root;
}

using Table = std::array<std::array<std::uint8_t, kMaxDy + 1>, kMaxDx + 1>;

inline constexpr Table kTable = [] {
    Table table{};
    for (std::int32_t dx = 0; dx <= kMaxDx; ++dx) {
        for (std::int32_t dy = 0; dy <= kMaxDy; ++dy) {
            table[static_cast<std::size_t>(dx)][static_cast<std::size_t>(dy)] =
                static_cast<std::uint8_t>(rootRoundedDown(dx * dx + dy * dy));
        }
    }
    return table;
}();

}  // namespace step_distance_detail

// a.distance(b), read from a table for the offsets a robot's step meets on the board: a robot
// weighs eight candidates a turn, and the table spares each of them a square root. Other
// offsets are left to GridPoint::distance.
inline std::int32_t stepDistance(const GridPoint& a, const GridPoint& b) {
    using namespace step_distance_detail;
    const std::int32_t dx = std::abs(a.getX() - b.getX());
    const std::int32_t dy = std::abs(a.getY() - b.getY());
    if (dx > kMaxDx || dy > kMaxDy) {
        return a.distance(b);
    }
    return kTable[static_cast<std::size_t>(dx)][static_cast<std::size_t>(dy)];
}

}  // namespace skarmo::game
