#include "game/tape.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game_digest.h"
#include "game/tape_verifier.h"
#include "game/turn.h"
#include "platform/random.h"
#include "support/tape_bot.h"

namespace skarmo::game {
namespace {

using testing::BotGame;
using testing::BotStyle;
using testing::playBotGame;

// Replays the tape turn by turn and compares the game after every turn with the bot's.
void expectSameGameAfterEveryTurn(const BotGame& played, std::uint64_t seed) {
    const TapeReading reading = readTape(tapeLines(played.tape));
    ASSERT_TRUE(reading.tape) << "seed " << seed << ": " << reading.error;
    const Tape& tape = *reading.tape;
    ASSERT_EQ(tape.commands, played.tape.commands);
    Game game;
    beginTapeGame(game, tape);
    for (std::size_t turn = 0; turn < tape.commands.size(); ++turn) {
        playCommand(game, commandOfLetter(tape.commands[turn]));
        ASSERT_EQ(gameDigest(game), played.digests[turn])
            << "seed " << seed << ", turn " << turn + 1;
    }
    EXPECT_EQ(game.score, tape.score);
    EXPECT_EQ(game.level, tape.level);
    const TapeVerdict verdict = verifyTape(tape);
    EXPECT_TRUE(verdict.asRecorded) << "seed " << seed << ": " << verdict.text;
}

TEST(TapeReplayTest, TwoHundredBotGamesFromRandomSeedsReplayTurnForTurn) {
    std::random_device entropy;
    // The random device yields 32 bits a call, so two calls fill the 64-bit seed. Each run plays
    // other games, which is why the failure messages carry the seed.
    std::mt19937_64 seeds((std::uint64_t{entropy()} << 32U) | entropy());
    std::uniform_int_distribution<std::uint64_t> draws(0, 5000);
    for (int game = 0; game < 200; ++game) {
        const std::uint64_t seed = seeds();
        // The stray share goes round through 0, 10, 20 and 30 percent: game 7 gets 7 % 4 * 10 =
        // 30.
        const BotStyle style{.strayPercent = game % 4 * 10, .turnLimit = 1500};
        const BotGame played = playBotGame(seed, draws(seeds), seeds(), style);
        expectSameGameAfterEveryTurn(played, seed);
        // A failed ASSERT leaves only the helper it stands in, so the loop has to stop itself.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(TapeReplayTest, TheDrawsBeforeTheGameLayOutItsFirstBoard) {
    Game game;
    game.random.reseed(7);
    initDirections(game);
    beginGame(game);
    const std::uint32_t first = gameDigest(game);
    const std::uint64_t drawn = game.random.draws();
    beginGame(game);
    const std::uint32_t second = gameDigest(game);
    Tape tape;
    tape.seed = 7;
    tape.draws = drawn;
    beginTapeGame(game, tape);
    EXPECT_EQ(gameDigest(game), second);
    EXPECT_NE(first, second);
}

// A tape of a few hundred turns that the bot lost or gave up, and its text.
const BotGame& longGame() {
    // Built on the first call and then shared, as the search may play several games. Callers that
    // change the tape work on a copy.
    static const BotGame game = [] {
        for (std::uint64_t seed = 1;; ++seed) {
            BotGame played = playBotGame(seed, 0, seed, {.strayPercent = 0, .turnLimit = 2000});
            // More than 350 turns guarantees a turn 250 and a digest at turn 300, which the tests
            // below rely on.
            if (played.tape.commands.size() > 350) {
                return played;
            }
        }
    }();
    return game;
}

TEST(TapeReplayTest, ACommandChangedNamesTheStretchWhereTheBoardFirstDiffers) {
    Tape tape = longGame().tape;
    // The untouched tape has to verify first, or the failure below would prove nothing.
    ASSERT_TRUE(verifyTape(tape).asRecorded);
    // Turn 250 steps the other way; the robots then meet the player elsewhere.
    char& letter = tape.commands[249];
    letter = letter == 't' ? '8' : 't';
    const TapeVerdict verdict = verifyTape(tape);
    EXPECT_FALSE(verdict.asRecorded);
    // Digests are taken every hundred turns. The one at turn 200 comes before the change and still
    // agrees; the one at turn 300 is the first that can differ.
    EXPECT_NE(verdict.text.find("the board differs in turns 201 to 300"), std::string::npos)
        << verdict.text;
}

TEST(TapeReplayTest, AResultThatTheReplayDoesNotReachIsNamed) {
    Tape tape = longGame().tape;
    // The commands stay as they were, so the boards agree all the way and only the final score is
    // off.
    tape.score += 1;
    const TapeVerdict verdict = verifyTape(tape);
    EXPECT_FALSE(verdict.asRecorded);
    EXPECT_NE(verdict.text.find("a result the replay does not reach"), std::string::npos)
        << verdict.text;
}

TEST(TapeFormatTest, EveryCommandHasOneLetterAndBack) {
    for (std::int32_t d = 0; d < 8; ++d) {
        const KeyCommand step{KeyAction::Step, d};
        const KeyCommand back = commandOfLetter(tapeLetter(step));
        EXPECT_EQ(back.action, KeyAction::Step);
        EXPECT_EQ(back.direction, d);
    }
    EXPECT_EQ(tapeLetter({KeyAction::Teleport}), 't');
    EXPECT_EQ(tapeLetter({KeyAction::EndGame}), 'e');
    // The keypad's places: 8 up, 9 up and right, 6 right, 1 down and left.
    EXPECT_EQ(commandOfLetter('8').direction, 0);
    EXPECT_EQ(commandOfLetter('9').direction, 1);
    EXPECT_EQ(commandOfLetter('6').direction, 2);
    EXPECT_EQ(commandOfLetter('1').direction, 5);
    // The length is given because the text holds a zero character, which would otherwise end it
    // after "T". A capital T is no tape letter, though the keyboard accepts it.
    for (const char letter : std::string("05T\0x", 5)) {
        EXPECT_EQ(commandOfLetter(letter).action, KeyAction::None) << int{letter};
    }
}

// A valid tape of 5 + 3 = 8 turns. The bad tapes below replace lines by their index here, so
// moving or adding a line means renumbering them.
std::vector<std::string> sampleLines() {
    return {"skarmo tape 1",   "game 1.0.0",   "seed 42",  "draws 0", "mode ascii",
            "date 2026-12-21", "source daily", "commands", "8888t",   "66e",
            "result given up", "score 3",      "level 1",  "turns 8", "digest 8 0123abcd"};
}

TEST(TapeFormatTest, TheTextReadsBackAsTheSameTape) {
    const TapeReading reading = readTape(sampleLines());
    ASSERT_TRUE(reading.tape) << reading.error;
    const Tape& tape = *reading.tape;
    EXPECT_EQ(tape.gameVersion, "1.0.0");
    EXPECT_EQ(tape.seed, 42U);
    EXPECT_TRUE(tape.ascii);
    EXPECT_EQ(tape.source, SeedSource::Daily);
    EXPECT_EQ(tape.commands, "8888t66e");
    EXPECT_EQ(tape.end, GameEnd::GivenUp);
    EXPECT_EQ(tape.digests, (std::vector<TapeDigest>{{8, 0x0123abcdU}}));
    std::vector<std::string> again = tapeLines(tape);
    std::vector<std::string> expected = sampleLines();
    // The writer puts the commands on one line.
    expected[8] = "8888t66e";
    // With both command lines joined at index 8, the second one at index 9 has to go.
    expected.erase(expected.begin() + 9);
    EXPECT_EQ(again, expected);
}

TEST(TapeFormatTest, ALongGameIsCutIntoLinesAndDigestedEveryHundredTurns) {
    const Tape& tape = longGame().tape;
    const std::vector<std::string> lines = tapeLines(tape);
    std::size_t digests = 0;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80U);
        digests += line.starts_with("digest ") ? 1 : 0;
    }
    // Rounds up, since the last turn gets a digest even off the hundred: 351 turns give (351 + 99)
    // / 100 = 4, at turns 100, 200, 300 and 351.
    EXPECT_EQ(digests, (tape.commands.size() + 99) / 100);
    EXPECT_EQ(tape.digests.front().turn, 100);
    EXPECT_EQ(tape.digests.back().turn, static_cast<std::int32_t>(tape.commands.size()));
}

struct BadTape {
    const char* what;
    std::size_t line;
    // Replaces the line; an empty text removes it and every line after it.
    const char* text;
    const char* error;
};

class TapeReaderTest : public ::testing::TestWithParam<BadTape> {};

TEST_P(TapeReaderTest, AnswersABadTapeWithOneLine) {
    const BadTape& bad = GetParam();
    std::vector<std::string> lines = sampleLines();
    if (std::string(bad.text).empty()) {
        // Keeps the lines before the index, so index 0 leaves no lines at all.
        lines.resize(bad.line);
    } else {
        lines[bad.line] = bad.text;
    }
    const TapeReading reading = readTape(lines);
    EXPECT_FALSE(reading.tape);
    EXPECT_EQ(reading.error, bad.error);
    EXPECT_EQ(reading.error.find('\n'), std::string::npos);
}

// Each case spoils one thing and leaves the rest valid, so the expected message can only come from
// that spot. The seed that is too large is 2 to the power of 64, one more than 64 bits hold. The
// turn in a message counts commands, not lines: in "88x8t" the x is turn 3. "666" keeps the count
// at 8 and takes away only the end key.
INSTANTIATE_TEST_SUITE_P(
    Tapes, TapeReaderTest,
    ::testing::Values(
        BadTape{"empty", 0, "", "not a tape"},
        BadTape{"other text", 0, "Score:  12 Level:  1", "not a tape"},
        BadTape{"no version", 0, "skarmo tape x", "not a tape"},
        BadTape{"newer", 0, "skarmo tape 2", "a newer format of tape (2) than this game reads (1)"},
        BadTape{"heading cut", 3, "", "cut short"}, BadTape{"commands cut", 9, "", "cut short"},
        BadTape{"digest cut", 14, "", "cut short"},
        BadTape{"seed sign", 2, "seed -1", "line 3: seed is not a number: -1"},
        BadTape{"seed too large", 2, "seed 18446744073709551616",
                "line 3: seed is not a number: 18446744073709551616"},
        BadTape{"draws", 3, "draws 1000000001",
                "more draws before the game than a run makes: 1000000001"},
        BadTape{"field missing", 3, "mode ascii", "line 4: expected \"draws ...\""},
        BadTape{"mode", 4, "mode colour", "an unknown display mode: colour"},
        BadTape{"date", 5, "date 21.12.2026", "a date that is not YYYY-MM-DD: 21.12.2026"},
        BadTape{"source", 6, "source moon", "an unknown source of the seed: moon"},
        BadTape{"unknown command", 8, "88x8t", "a command it does not know: \"x\" (turn 3)"},
        BadTape{"carriage return", 8, "8888t\r", "a command it does not know: \"\r\" (turn 6)"},
        BadTape{"end inside", 8, "8e88t", "an end key before the last turn (turn 2)"},
        BadTape{"result", 10, "result draw", "an unknown result: draw"},
        BadTape{"turns", 13, "turns 9", "turns 9 for 8 commands"},
        BadTape{"given up without end", 9, "666", "given up without the end key"},
        BadTape{"digest of another turn", 14, "digest 7 0123abcd",
                "line 15: a digest of turn 7 where turn 8 belongs"},
        BadTape{"short digest", 14, "digest 8 123abcd", "line 15: not a digest: 8 123abcd"},
        BadTape{"digest not hex", 14, "digest 8 0123abcg", "line 15: not a digest: 8 0123abcg"}),
    [](const ::testing::TestParamInfo<BadTape>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            // Test names may hold only letters, digits and underscores, so "seed sign" becomes
            // "seed_sign". The names must stay distinct after this.
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST(TapeFormatTest, NothingMayFollowTheLastDigest) {
    std::vector<std::string> lines = sampleLines();
    lines.emplace_back("");
    EXPECT_EQ(readTape(lines).error, "line 16: more after the last digest");
}

TEST(DailySeedTest, IsFnv1aOfTheDateText) {
    // FNV-1a of the empty text is its offset basis; of "a", the published value.
    EXPECT_EQ(platform::dailySeed(""), 14695981039346656037ULL);
    EXPECT_EQ(platform::dailySeed("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_NE(platform::dailySeed("2026-12-21"), platform::dailySeed("2026-12-22"));
}

}  // namespace
}  // namespace skarmo::game
