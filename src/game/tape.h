#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/turn.h"

// A game kept as text: the seed and draws that lay out its boards, the commands it took and the
// result, with a digest of the game every 100 turns so that a replay that parts from it can say
// where.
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

// A digest of the game as it stands: the board, the robots, the player, the score and the level.
std::uint32_t gameDigest();

// The seed of the day `date` (YYYY-MM-DD): FNV-1a of its ten bytes, 64 bits.
std::uint64_t dailySeed(std::string_view date);

// The tape's text, line by line.
std::vector<std::string> tapeLines(const Tape& tape);

// A tape read from its text, or one line that says why the text is not one.
struct TapeReading {
    std::optional<Tape> tape;
    std::string error;
};
// Strict: every field in its place, nothing after the result.
TapeReading readTape(const std::vector<std::string>& lines);

// Follows a game turn by turn (as a TurnObserver) and makes its tape. Begin it right before
// beginGame, so that it sees the draws the game starts from.
class TapeRecorder {
public:
    void begin(const Tape& heading);
    void observe(const Turn& turn);
    // The tape of the game as it ended with `outcome`.
    Tape finish(TurnOutcome outcome);

private:
    Tape tape_;
};

// Seeds the generator as the tape's game began and lays out its first level.
void beginTapeGame(const Tape& tape);

// Replays the tape on the rules alone and compares it with its record. The tape must be one
// that readTape gives or TapeRecorder made: a digest at every stretch and at the last turn.
struct TapeVerdict {
    bool asRecorded = false;
    // "defeat on level 7, score 123, 412 turns: as recorded", or what parted.
    std::string text;
};
TapeVerdict verifyTape(const Tape& tape);

}  // namespace skarmo::game
