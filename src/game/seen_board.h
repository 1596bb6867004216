#pragma once

#include "game/game.h"
#include "game/turn_outcome.h"
#include "platform/remote_game.h"

// A game played elsewhere, laid into a Game as its player may see it, so that the board's view
// and the game's words show it as they show a game played here.
namespace skarmo::game {

// The board cleared and the seen cells set on it, the player's cell, the live robots as the
// roster in the order they were sent, the level and the score. A new level (or the first state
// laid) counts its robots as the level's. Cells off the board and any player after the first
// are left out. Nothing is drawn, and the game's generator is not touched.
void laySeen(Game& game, const platform::SeenState& seen);

// How the seen game stands after a turn, as a turn played here ends: Continue while it goes on
// and after the end key.
TurnOutcome outcomeOfSeen(platform::SeenOutcome outcome);

}  // namespace skarmo::game
