#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/tape.h"
#include "game/turn_outcome.h"

// The run from start to end: the opening screens, one game after another, the end of each.
namespace skarmo::app {

// How a run begins and where its games are kept.
struct RunSetup {
    // The run's seed, and where it came from; the clock's when none is given.
    std::optional<std::uint64_t> seed;
    game::SeedSource source = game::SeedSource::Clock;
    // The board in the high-contrast palette rather than the game's own.
    bool highContrast = false;
    // The state folder each finished game is kept in as a tape (see keepTape); none keeps no
    // tape, and an empty one only says that there is none.
    std::optional<std::string> stateFolder;
    // Told of each finished game's tape once it is made, whether a state folder keeps it or
    // not: a browser page offers its link.
    std::function<void(const game::Tape&)> gameKept;
    // Whether each turn gives its cues as well as its words.
    bool sound = false;
};

// The run under way: its setup and seed, and the game it plays again and again, whose
// generator, seeded once, goes on from game to game.
struct Run {
    RunSetup setup;
    std::uint64_t seed = 0;
    game::Game game;
};

// The whole run on the installed platform backend: start-up with the opening screens, shown
// once, then games until the player declines another. Returns the process exit code.
int runSkarmo(const RunSetup& setup = {});
// The same on a run that the caller holds, with its setup filled in: the caller sees how the
// run left its game.
int runSkarmo(Run& run);

// One game of the run from level 1, kept as a tape as the run's setup says; false when the
// player answered that there is to be no other.
bool playOneGame(Run& run);

// After a defeat or a victory its picture, then the high-score table with the game entered;
// then the play-again question on a cleared screen. True for another game.
bool endGame(const game::Game& game, game::TurnOutcome outcome);

}  // namespace skarmo::app
