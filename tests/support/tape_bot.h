#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/tape.h"

// A player for tests and for the regression tapes: it looks one turn ahead and heads for the
// exit, sometimes straying, and teleports when every step loses.
namespace skarmo::testing {

struct BotStyle {
    // The share of turns, in percent, on which it takes a step at random instead.
    int strayPercent = 0;
    // Turns of each level on which it keeps away from the robots before it heads for the exit,
    // so that they wreck each other: longer games.
    std::size_t lingerTurns = 0;
    // Turns after which it gives up with the end key.
    std::size_t turnLimit = 20000;
};

struct BotGame {
    // As TapeRecorder makes it; the date and the version are left empty.
    game::Tape tape;
    // gameDigest() after every turn, in turn order.
    std::vector<std::uint32_t> digests;
};

// Plays a whole game from `seed` after `draws` draws, choosing its strays by `botSeed`.
BotGame playBotGame(std::uint64_t seed, std::uint64_t draws, std::uint64_t botSeed,
                    const BotStyle& style);

}  // namespace skarmo::testing
