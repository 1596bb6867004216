#pragma once

#include "game/tape.h"

// A tape played back in the window, turn by turn, with keys to pause, step, change the speed
// and jump to either end.
namespace skarmo::app {

// Turns a second the replay starts at.
inline constexpr int kReplayStartSpeed = 4;

// Opens the window on the installed backend, shows the tape's first board in its display mode
// without the opening screens, and plays it back until Escape or the close button: space
// pauses and resumes, the right arrow or "." steps one turn while paused, the up and down
// arrows double and halve the speed (1 to 64 turns a second, then as fast as the board is
// drawn), Home starts again, End goes to the last turn. Row 60 says where it stands. At the
// last turn it stays there, on the defeat or victory picture where the game ended so. Writes
// nothing. Returns the exit code: 1 when no window opened. The board in the high-contrast
// palette with `highContrast`.
int replayTape(const game::Tape& tape, bool highContrast = false);

}  // namespace skarmo::app
