#pragma once

#include <cstdint>
#include <vector>

#include "game/game.h"
#include "game/grid_point.h"
#include "game/turn.h"
#include "platform/cues.h"

// The game told in short sounds, beside its words: which cues a turn gives, each placed to the
// left or right of the player and pitched by how near it is.
namespace skarmo::game {

// -1 due west of `from`, 1 due east, 0 due north or south (and for the same cell).
double panTowards(const GridPoint& from, const GridPoint& to);

// Follows `game` turn by turn, from the board as it stood when it was made; the game outlives
// it.
class TurnCues {
public:
    explicit TurnCues(const Game& game) : game_(game) { remember(); }

    // The cues of `turn`, just played, in the order of its words: the danger, then what the
    // turn did, then the robots it wrecked. The next turn is then told from the board as it
    // stands now.
    std::vector<platform::Cue> next(const Turn& turn);

private:
    void remember();

    const Game& game_;
    std::int32_t level_ = 0;
    GridPoint player_;
    // Whether each robot of the roster, by index from 0, was live.
    std::vector<bool> live_;
};

}  // namespace skarmo::game
