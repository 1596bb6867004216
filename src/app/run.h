#pragma once

#include "game/turn_outcome.h"

// The run from start to end: the opening screens, one game after another, the end of each.
namespace skarmo::app {

// The whole run on the installed platform backend: start-up with the opening screens, shown
// once, then games until the player declines another. Returns the process exit code.
int runSkarmo(int argc, char** argv);

// One game from level 1; false when the player answered that there is to be no other.
bool playOneGame();

// After a defeat or a victory its picture, then the high-score table with the game entered;
// then the play-again question on a cleared screen. True for another game.
bool endGame(game::TurnOutcome outcome);

}  // namespace skarmo::app
