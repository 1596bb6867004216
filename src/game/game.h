#pragma once

#include <array>
#include <cstdint>

#include "game/board_grid.h"
#include "game/cell_look.h"
#include "game/grid_point.h"
#include "game/roster.h"
#include "platform/random.h"

namespace skarmo::game {

// One game and everything it is played and drawn from: a value, so that one process may hold
// and play as many as it likes, each on its own thread or side by side on one.
struct Game {
    Board board;
    // The player's cell; (0, 0) until the first level is laid out.
    GridPoint playerPos;
    // 0 before a game's first level, 1..100 in play, 101 once the game is won.
    std::int32_t level = 0;
    std::int32_t score = 0;
    // The number of robots of the current level, and so of roster entries.
    std::int32_t robotCount = 0;
    Roster roster;
    // The eight unit steps, clockwise from up (index 0); the order breaks the robots' ties and
    // the key table names the entries by index. All (0, 0) until initDirections.
    std::array<GridPoint, 8> directions{};
    // Every random placement is drawn from it; a run seeds it once and keeps it from game to
    // game.
    platform::Random random;
    // -1 draws the board with glyphs; any other value with sprites. Only the mode choice sets
    // it.
    std::int32_t asciiMode = 0;
    Palette palette = Palette::Game;

    bool operator==(const Game&) const = default;
};

}  // namespace skarmo::game
