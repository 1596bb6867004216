#pragma once

#include <cstdint>

#include "game/actor.h"
#include "game/board_grid.h"
#include "game/game.h"
#include "game/grid_point.h"
#include "game/roster.h"
#include "game/turn_outcome.h"

// The turn rules, acting on the board, the counters and the robots of a game.
namespace skarmo::game {

// A uniform integer in low..high, drawn from the game's generator; low must not be above high.
std::int32_t randomInt(Game& game, std::int32_t low, std::int32_t high);

// The player walks on rows 1..kPlayerLastRow of every column; the rows below are reached only by
// teleporting.
inline constexpr std::int32_t kPlayerLastRow = 56;
// Robots enter every row but never the last column, so a player there cannot be reached.
inline constexpr std::int32_t kRobotLastColumn = Board::kColumns - 1;

// Whether a step may take the player onto `cell`, what it holds aside.
bool playerMayEnter(const GridPoint& cell);
// Whether a robot's step may take it onto `cell`, what it holds aside.
bool robotMayEnter(const GridPoint& cell);

void initDirections(Game& game);

// Moves on to the next level: one robot more, a new board and a new roster. Past the last level
// it only adds the victory bonus and returns Victory, leaving the board, the roster, playerPos
// and robotCount as they were.
TurnOutcome newLevel(Game& game);

// Steps the player onto `target`, which must be playerPos plus one direction. A target off the
// walkable area or on debris is refused with Continue; the exit gives LevelDone and a robot
// Defeat, the player staying where it was.
TurnOutcome movePlayer(Game& game, const GridPoint& target);

// Puts the player on a random empty cell of the whole board.
void teleportPlayer(Game& game);

// Each live robot in roster order takes its step; stops at the first Defeat.
TurnOutcome robotTurn(Game& game);

// Moves `robot` to its neighbour cell nearest `player`, ties going to the first direction. It
// is wrecked into debris (one point) when that cell holds a robot or debris, waits when it holds
// the exit, and gives Defeat when it holds the player. A wrecked robot does nothing.
TurnOutcome stepRobot(Game& game, Actor& robot, const GridPoint& player);

}  // namespace skarmo::game
