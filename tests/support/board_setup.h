#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/board.h"

// Hand-built positions for tests of the rules and of what is drawn from them.
namespace skarmo::testing {

// An empty board at level 1 with no points and no robots; the directions filled in.
inline void clearBoardState(game::Game& game) {
    game::initDirections(game);
    game.board.fill(game::CellKind::Empty);
    game.playerPos = game::GridPoint();
    game.level = 1;
    game.score = 0;
    game.robotCount = 0;
    game.roster.recreate(0);
}

inline void put(game::Game& game, game::CellKind kind, const game::GridPoint& cell) {
    game.board.set(cell.getX(), cell.getY(), kind);
}

inline void putPlayer(game::Game& game, const game::GridPoint& cell) {
    game.playerPos = cell;
    put(game, game::CellKind::Player, cell);
}

// Replaces the roster with live robots on `cells`, in roster order.
inline void putRobots(game::Game& game, const std::vector<game::GridPoint>& cells) {
    game.robotCount = static_cast<std::int32_t>(cells.size());
    game.roster.recreate(game.robotCount);
    for (std::int32_t i = 1; i <= game.robotCount; ++i) {
        const game::GridPoint& cell = cells[static_cast<std::size_t>(i - 1)];
        game::Actor& robot = game.roster.at(i);
        robot.setKind(game::CellKind::Robot);
        robot.moveTo(cell);
        put(game, game::CellKind::Robot, cell);
    }
}

}  // namespace skarmo::testing
