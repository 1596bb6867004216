#pragma once

#include <functional>

#include "game/game.h"
#include "game/key_table.h"
#include "game/turn_outcome.h"

// One turn of the rules, apart from the keyboard and the screen: the turn loop, the tapes and
// anything that follows the game turn by turn share it.
namespace skarmo::game {

// A command that took a turn (a step, a teleport or the end key) and how the game stood after
// it: Defeat, Victory, or Continue while it goes on (also after the end key, which ends it).
struct Turn {
    KeyCommand command;
    TurnOutcome outcome = TurnOutcome::Continue;
};

// Told of every turn, after the board is drawn.
using TurnObserver = std::function<void(const Turn&)>;

// Resets the counters and lays out level 1.
void beginGame(Game& game);

// Plays the command on the rules alone, drawing nothing: the player's step or teleport, then a
// new level on the exit or else the robots' turn. Returns Defeat, Victory, or Continue; the end
// key and None change nothing.
TurnOutcome playCommand(Game& game, const KeyCommand& command);

}  // namespace skarmo::game
