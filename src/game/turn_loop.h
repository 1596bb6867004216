#pragma once

#include "game/game.h"
#include "game/turn.h"
#include "game/turn_outcome.h"
#include "game/turn_words.h"

namespace skarmo::game {

// Polls keys and plays turns of `game` until it ends, drawing it and telling `observer` (when
// given) of each and `words` after each key; returns Defeat, Victory, or Continue when the
// player gave up with Escape or the close button.
TurnOutcome runTurnLoop(Game& game, TurnWords& words, const TurnObserver& observer = {});

}  // namespace skarmo::game
