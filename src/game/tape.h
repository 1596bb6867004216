#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/key_table.h"
#include "game/turn_outcome.h"

// A game kept as text: the seed and draws that lay out its boards, the commands it took and the
// result, with a digest of the game every 100 turns so that a replay that parts from it can say
// where. This is its format; tape_recorder.h makes one and tape_verifier.h replays one.
namespace skarmo::game {

inline constexpr std::int32_t kTapeFormat = 1;
// More draws than any run makes before a game; a replay skips them one by one, so a tape that
// claims more is refused rather than replayed for hours.
inline constexpr std::uint64_t kMostDraws = 1'000'000'000;
// Turns between two digests of a tape.
inline constexpr std::int32_t kDigestStretch = 100;

enum class SeedSource { Clock, Seed, Daily };
enum class GameEnd { Defeat, Victory, GivenUp };

struct TapeDigest {
    std::int32_t turn = 0;
    std::uint32_t digest = 0;
    bool operator==(const TapeDigest&) const = default;
};

struct Tape {
    std::string gameVersion;
    std::uint64_t seed = 0;
    // Numbers drawn from the seed before the game's first level.
    std::uint64_t draws = 0;
    bool ascii = false;
    // YYYY-MM-DD, in UTC.
    std::string date;
    SeedSource source = SeedSource::Clock;
    // One letter a turn: 1-4 and 6-9 the steps as on the keypad, t a teleport, e the end key.
    std::string commands;
    GameEnd end = GameEnd::GivenUp;
    std::int32_t score = 0;
    std::int32_t level = 0;
    // After every kDigestStretch turns and after the last turn.
    std::vector<TapeDigest> digests;
};

// The letter of a command that takes a turn, and the command of a letter (None for any other).
char tapeLetter(const KeyCommand& command);
KeyCommand commandOfLetter(char letter);

// The tape's text, line by line.
std::vector<std::string> tapeLines(const Tape& tape);

// A tape read from its text, or one line that says why the text is not one.
struct TapeReading {
    std::optional<Tape> tape;
    std::string error;
};
// Strict: every field in its place, nothing after the result.
TapeReading readTape(const std::vector<std::string>& lines);

// The result a tape records for a game that ended with `outcome`: GivenUp unless a defeat or a
// victory.
GameEnd endOf(TurnOutcome outcome);
// "defeat", "victory" or "given up", as a tape writes it.
std::string_view endName(GameEnd end);

}  // namespace skarmo::game
