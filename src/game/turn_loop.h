#pragma once

#include <functional>
#include <string_view>

#include "game/game.h"
#include "game/turn.h"
#include "game/turn_outcome.h"

namespace skarmo::game {

// Told of each key that takes no turn, as the reading keys.
using KeyObserver = std::function<void(std::string_view)>;

// Polls keys and plays turns of `game`, drawing it, until it ends, telling `observer` (when given)
// of each and `otherKeys` of every other key; returns Defeat, Victory, or Continue when the player
// gave up with Escape or the close button.
TurnOutcome runTurnLoop(Game& game, const TurnObserver& observer = {},
                        const KeyObserver& otherKeys = {});

}  // namespace skarmo::game
