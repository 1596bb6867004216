#pragma once

#include <cstdint>

namespace skarmo::game {

// The result of a rule operation, on which the game loop dispatches.
enum class TurnOutcome : std::int32_t {
    Continue = 0,
    // The player's step led onto the exit.
    LevelDone = 1,
    // The player and a robot met.
    Defeat = 2,
    // The level counter passed the last level.
    Victory = 3,
};

}  // namespace skarmo::game
