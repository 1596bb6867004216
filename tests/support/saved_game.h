#pragma once

#include <cstdint>

#include "game/board.h"

namespace skarmo::testing {

// Everything a turn changes, taken when it is made, so that a turn can be tried and undone.
struct SavedGame {
    game::Board board = game::board;
    game::Roster roster = game::roster;
    game::GridPoint playerPos = game::playerPos;
    std::int32_t level = game::level;
    std::int32_t score = game::score;
    std::int32_t robotCount = game::robotCount;

    void restore() const {
        game::board = board;
        game::roster = roster;
        game::playerPos = playerPos;
        game::level = level;
        game::score = score;
        game::robotCount = robotCount;
    }
};

}  // namespace skarmo::testing
