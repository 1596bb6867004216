#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game.h"
#include "game/grid_point.h"
#include "game/turn.h"
#include "platform/backend.h"

// The game told in words, for a player who listens rather than looks: the start of each level,
// each turn and the answers of the reading keys, handed to platform::say.
namespace skarmo::game {

// The keys that ask for words; none takes a turn or draws anything.
enum class Reading {
    None,
    // The last turn's words again, whatever was read since.
    Repeat,
    // Every robot within kNearbySteps.
    Nearby,
    Exit,
    // The eight cells around the player.
    Around,
    // The level and the score.
    Status,
    // The review cursor's step to the next cell, and what stands there.
    CursorNorth,
    CursorSouth,
    CursorWest,
    CursorEast,
    // Switches between short and full turn words, kept for the next run.
    Verbosity,
};
// Robots farther than this are never named in a turn's words.
inline constexpr std::int32_t kNearbySteps = 10;
// Robots up to this far are named by their exact offset: each may stand next to the player's
// next cell.
inline constexpr std::int32_t kExactSteps = 3;

// Compared byte for byte, as the key table compares.
Reading readingForKey(std::string_view key);

// How many robots a turn's words name: short, those within kExactSteps and the nearest one
// beyond; full, every one within kNearbySteps.
enum class Verbosity {
    Short,
    Full,
};
// The name the setting is kept under, and its words.
inline constexpr std::string_view kVerbositySetting = "words";
std::string_view verbosityName(Verbosity verbosity);

// "north", "north-east" and so on: the nearest of the eight compass points to the way from
// `from` to `to`, north being up the screen; "here" for the same cell.
std::string_view compassPoint(const GridPoint& from, const GridPoint& to);
// The steps between two cells: the larger of the column and the row differences.
std::int32_t stepsBetween(const GridPoint& a, const GridPoint& b);
// "2 east, 1 north": the offset from `from` to `to`, columns first; "here" for the same cell.
std::string offsetWords(const GridPoint& from, const GridPoint& to);

// Words with how they should interrupt.
struct Words {
    std::string text;
    platform::Urgency urgency = platform::Urgency::Polite;
};

// What a game's words remember from one moment to the next: the last turn's words, what the
// board held then, and the review cursor. One a game, or a replay, which outlives it.
class TurnWords {
public:
    // At the start of a game or a replay: with the verbosity kept from an earlier run.
    explicit TurnWords(const Game& game);

    // The level just laid out: its number, its robots and where the exit is; after the danger,
    // assertively while there is one.
    Words levelStart();
    // The turn just played: the danger, what the turn did, the nearest robots, the exit; or the
    // game's end.
    Words afterTurn(const Turn& turn);
    // What the reading key says now; switching the verbosity keeps it.
    Words reading(Reading reading);
    // The last turn's words (or the level's start).
    const Words& lastTurn() const { return last_; }

    Verbosity verbosity() const { return verbosity_; }
    void setVerbosity(Verbosity verbosity) { verbosity_ = verbosity; }

    // The same, said.
    void sayLevelStart();
    void sayTurn(const Turn& turn);
    // Says the answer of a reading key; false, saying nothing, for any other key.
    bool sayReading(std::string_view key);

private:
    Words remembered(Words words);
    std::string turnText(const Turn& turn);
    std::string robotsNamed() const;
    std::string surroundings() const;
    std::string cursorWords(const GridPoint& step);

    const Game* game_;
    std::int32_t level_ = 0;
    std::int32_t score_ = 0;
    std::size_t liveRobots_ = 0;
    GridPoint player_;
    Words last_;
    // The review cursor, from the player; back on the player after every turn.
    GridPoint cursor_;
    Verbosity verbosity_ = Verbosity::Full;
};

}  // namespace skarmo::game
