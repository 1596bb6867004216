#pragma once

#include "game/turn.h"
#include "game/turn_outcome.h"

namespace skarmo::game {

// Polls keys and plays turns until the game ends, telling `observer` (when given) of each;
// returns Defeat, Victory, or Continue when the player gave up with Escape or the close button.
TurnOutcome runTurnLoop(const TurnObserver& observer = {});

}  // namespace skarmo::game
