#pragma once

#include "game/turn_outcome.h"

namespace skarmo::game {

// Polls keys and plays turns until the game ends; returns Defeat, Victory, or Continue when
// the player gave up with Escape or the close button.
TurnOutcome runTurnLoop();

}  // namespace skarmo::game
