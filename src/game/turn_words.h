#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"
#include "game/grid_point.h"
#include "game/turn_outcome.h"
#include "platform/platform.h"

// The game told in words, for a player who listens rather than looks: the start of each level,
// the outcome of each turn and the answers of the reading keys, handed to platform::say.
namespace skarmo::game {

// The keys that ask for words; none takes a turn or draws anything.
enum class Reading {
    None,
    // The last words again.
    Repeat,
    // Every robot within kNearbySteps.
    Nearby,
    Exit,
    // The eight cells around the player.
    Around,
    // The level and the score.
    Status,
};
inline constexpr std::int32_t kNearbySteps = 10;

// What the last words left, to tell what the next turn changed; whoever listens to a game keeps
// its own.
struct TurnWords {
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::size_t liveRobots = 0;
    GridPoint player;
    std::string words;
    platform::Urgency urgency = platform::Urgency::Polite;
};

// Compared byte for byte, as the key table compares.
Reading readingForKey(std::string_view key);

// "north", "north-east" and so on: the nearest of the eight compass points to the way from
// `from` to `to`, north being up the screen; "here" for the same cell.
std::string_view compassPoint(const GridPoint& from, const GridPoint& to);
// The steps between two cells: the larger of the column and the row differences.
std::int32_t stepsBetween(const GridPoint& a, const GridPoint& b);

// The words of the level just laid out: its number, its robots and where the exit is.
std::string levelStartWords(const Game& game);
void sayLevelStart(const Game& game, TurnWords& memory);

// After the turn loop has played `key`, with `end` the outcome that ends the game if any: the
// turn's words when the key took a turn, the answer when it is a reading key, otherwise
// nothing. The turn's words start with the danger, and come assertively while there is one.
void sayAfterKey(const Game& game, TurnWords& memory, std::string_view key,
                 std::optional<TurnOutcome> end);

// What the reading key would say now.
std::string readingWords(const Game& game, const TurnWords& memory, Reading reading);

}  // namespace skarmo::game
