#pragma once

#include <array>
#include <cstdint>

#include "game/actor.h"
#include "game/board_grid.h"
#include "game/grid_point.h"
#include "game/roster.h"
#include "game/turn_outcome.h"

// The board, the game counters, the robots and the turn rules that act on them. All of it is
// module-level state that lives for the whole run, used from the program's one thread.
namespace skarmo::game {

extern Board board;
// The player's cell; (0, 0) until the first level is laid out.
extern GridPoint playerPos;
// 0 before a game's first level, 1..100 in play, 101 once the game is won.
extern std::int32_t level;
extern std::int32_t score;
// The number of robots of the current level, and so of roster entries.
extern std::int32_t robotCount;
extern Roster roster;
// The eight unit steps, clockwise from up (index 0); the order breaks the robots' ties and the
// key table names the entries by index. All (0, 0) until initDirections.
extern std::array<GridPoint, 8> directions;

// The player walks on rows 1..kPlayerLastRow of every column; the rows below are reached only by
// teleporting.
inline constexpr std::int32_t kPlayerLastRow = 56;
// Robots enter every row but never the last column, so a player there cannot be reached.
inline constexpr std::int32_t kRobotLastColumn = Board::kColumns - 1;

// Whether a step may take the player onto `cell`, what it holds aside.
bool playerMayEnter(const GridPoint& cell);
// Whether a robot's step may take it onto `cell`, what it holds aside.
bool robotMayEnter(const GridPoint& cell);

// A uniform integer in low..high; low must not be above high.
std::int32_t randomInt(std::int32_t low, std::int32_t high);

void initDirections();

// Moves on to the next level: one robot more, a new board and a new roster. Past the last level
// it only adds the victory bonus and returns Victory, leaving the board, the roster, playerPos
// and robotCount as they were.
TurnOutcome newLevel();

// Steps the player onto `target`, which must be playerPos plus one direction. A target off the
// walkable area or on debris is refused with Continue; the exit gives LevelDone and a robot
// Defeat, the player staying where it was.
TurnOutcome movePlayer(const GridPoint& target);

// Puts the player on a random empty cell of the whole board.
void teleportPlayer();

// Each live robot in roster order takes its step; stops at the first Defeat.
TurnOutcome robotTurn();

// Moves `robot` to its neighbour cell nearest `player`, ties going to the first direction. It
// is wrecked into debris (one point) when that cell holds a robot or debris, waits when it holds
// the exit, and gives Defeat when it holds the player. A wrecked robot does nothing.
TurnOutcome stepRobot(Actor& robot, const GridPoint& player);

}  // namespace skarmo::game
