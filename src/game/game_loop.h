#pragma once

#include "game/turn_outcome.h"

namespace skarmo::game {

// The whole run on the installed platform backend: start-up with the opening screens, shown
// once, then games until the player declines another. Returns the process exit code.
int runSkarmo(int argc, char** argv);

// One game from level 1; false when the player answered that there is to be no other.
bool playOneGame();

// Polls keys and plays turns until the game ends; returns Defeat, Victory, or Continue when
// the player gave up with Escape or the close button.
TurnOutcome runTurnLoop();

// After a defeat or a victory its picture, then the high-score table with the game entered;
// then the play-again question on a cleared screen. True for another game.
bool endGame(TurnOutcome outcome);

}  // namespace skarmo::game
