#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game.h"
#include "game/game_digest.h"
#include "game/game_text.h"
#include "game/tape.h"
#include "game/tape_recorder.h"
#include "game/tape_verifier.h"
#include "game/turn.h"
#include "support/tape_bot.h"

namespace skarmo::game {
namespace {

using testing::BotGame;
using testing::playBotGame;

// The first bot game from `seed` up with teleports and a few levels, so that the generator is
// drawn from mid-game, after `draws` draws.
BotGame botGame(std::uint64_t seed, std::uint64_t draws) {
    for (;; ++seed) {
        BotGame played = playBotGame(seed, draws, seed, {.lingerTurns = 20, .turnLimit = 1500});
        if (played.tape.level >= 3 && played.tape.commands.find('t') != std::string::npos) {
            return played;
        }
    }
}

// A game that follows a tape turn by turn, recording its own tape as the run would.
struct Follower {
    explicit Follower(const Tape& tape) : tape(tape), recorder(game) {
        game.random.reseed(tape.seed);
        game.random.skip(tape.draws);
        initDirections(game);
        recorder.begin(tape);
        beginGame(game);
    }
    bool done() const { return turn == tape.commands.size(); }
    void playTurn() {
        const KeyCommand command = commandOfLetter(tape.commands[turn++]);
        outcome = playCommand(game, command);
        recorder.observe({command, outcome});
        digests.push_back(gameDigest(game));
    }

    const Tape& tape;
    Game game;
    TapeRecorder recorder;
    std::size_t turn = 0;
    TurnOutcome outcome = TurnOutcome::Continue;
    std::vector<std::uint32_t> digests;
};

TEST(TwoGamesTest, PlayedTurnForTurnSideBySideTheyGiveTheBoardsAndTapesOfEachAlone) {
    const BotGame first = botGame(11, 0);
    const BotGame second = botGame(12, 345);
    ASSERT_GT(first.tape.commands.size(), 100U);
    ASSERT_GT(second.tape.commands.size(), 100U);
    Follower a(first.tape);
    Follower b(second.tape);
    while (!a.done() || !b.done()) {
        if (!a.done()) {
            a.playTurn();
        }
        if (!b.done()) {
            b.playTurn();
        }
    }
    EXPECT_EQ(a.digests, first.digests);
    EXPECT_EQ(b.digests, second.digests);
    EXPECT_EQ(tapeLines(a.recorder.finish(a.outcome)), tapeLines(first.tape));
    EXPECT_EQ(tapeLines(b.recorder.finish(b.outcome)), tapeLines(second.tape));
}

TEST(GameTextTest, AGameWrittenOutMidGameAndReadBackPlaysOnToTheSameTape) {
    const BotGame played = botGame(21, 77);
    const Tape& tape = played.tape;
    for (const std::size_t stop :
         {std::size_t{0}, tape.commands.size() / 3, tape.commands.size() - 1}) {
        SCOPED_TRACE("written after turn " + std::to_string(stop));
        Game game;
        beginTapeGame(game, tape);
        for (std::size_t turn = 0; turn < stop; ++turn) {
            playCommand(game, commandOfLetter(tape.commands[turn]));
        }
        const std::string text = writeGame(game);
        std::optional<Game> read = readGame(text);
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == game);
        EXPECT_EQ(writeGame(*read), text);
        TurnOutcome outcome = TurnOutcome::Continue;
        for (std::size_t turn = stop; turn < tape.commands.size(); ++turn) {
            outcome = playCommand(*read, commandOfLetter(tape.commands[turn]));
            ASSERT_EQ(gameDigest(*read), played.digests[turn]) << "turn " << turn + 1;
        }
        EXPECT_EQ(endOf(outcome), tape.end);
        EXPECT_EQ(read->score, tape.score);
        EXPECT_EQ(read->level, tape.level);
    }
}

TEST(GameTextTest, TheDisplayModeThePaletteAndAnUnplayedGameComeBackAsTheyWere) {
    Game game;
    game.asciiMode = -1;
    game.palette = Palette::HighContrast;
    const std::optional<Game> read = readGame(writeGame(game));
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == game);
}

// Each case changes one line of a game's text.
TEST(GameTextTest, AnythingButAGamesTextIsRefused) {
    Game game;
    game.random.reseed(3);
    initDirections(game);
    beginGame(game);
    const std::string text = writeGame(game);
    ASSERT_TRUE(readGame(text));
    const auto lineOf = [&](std::string_view key) {
        std::string start = "\n";
        start += key;
        start += ' ';
        const std::size_t at = text.find(start) + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    struct Case {
        std::string from;
        std::string to;
    };
    const std::string board = lineOf("board");
    const Case cases[] = {
        {"skarmo game 1", "skarmo game 2"},
        {lineOf("random"), "random 3 1000000001"},
        {lineOf("random"), "random 3 -1"},
        {lineOf("counters"), "counters 1 0 11"},
        {lineOf("counters"), "counters 1 0 -1"},
        {lineOf("counters"), "counters 1 0"},
        {lineOf("player"), "player 5"},
        {lineOf("mode"), "mode 0 pink"},
        {lineOf("directions"), "directions 0,-1"},
        {board, board.substr(0, board.size() - 1)},
        {board, board.substr(0, board.size() - 1) + "5"},
        {lineOf("roster"), lineOf("roster") + " 7:1,1"},
        {lineOf("roster"), lineOf("roster") + " 3:1"},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(readGame(changed)) << c.to;
    }
    EXPECT_FALSE(readGame(text.substr(0, text.size() - 1)));
    EXPECT_FALSE(readGame(text + "more\n"));
    EXPECT_FALSE(readGame(""));
}

}  // namespace
}  // namespace skarmo::game
