#pragma once

#include "game/game.h"
#include "game/tape.h"
#include "game/turn.h"

namespace skarmo::game {

// Follows `game` turn by turn (as a TurnObserver) and makes its tape; the game outlives it.
// Begin it right before beginGame, so that it sees the draws the game starts from.
class TapeRecorder {
public:
    explicit TapeRecorder(const Game& game) : game_(game) {}

    void begin(const Tape& heading);
    void observe(const Turn& turn);
    // The tape of the game as it ended with `outcome`.
    Tape finish(TurnOutcome outcome);

private:
    const Game& game_;
    Tape tape_;
};

}  // namespace skarmo::game
