#include "game/remote_turn_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/seen_board.h"
#include "game/tape.h"
#include "game/turn_words.h"
#include "platform/key_texts.h"
#include "support/play_fixture.h"

namespace skarmo::game {
namespace {

using platform::SeenAnswer;
using platform::SeenFate;
using platform::SeenKind;
using platform::SeenOutcome;
using platform::SeenState;

// What a server sends of a game it plays: every occupied cell, the counters, the outcome.
SeenState seenOf(const Game& game, std::int32_t turn, SeenOutcome outcome) {
    SeenState seen{turn, game.level, game.score, outcome, {}};
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            const CellKind kind = game.board.at(x, y);
            if (kind == CellKind::Player) {
                seen.cells.push_back({x, y, SeenKind::Player});
            } else if (kind == CellKind::Robot) {
                seen.cells.push_back({x, y, SeenKind::Robot});
            } else if (kind == CellKind::Debris) {
                seen.cells.push_back({x, y, SeenKind::Debris});
            } else if (kind == CellKind::Exit) {
                seen.cells.push_back({x, y, SeenKind::Exit});
            }
        }
    }
    return seen;
}

// A game played as a contest's server plays it, on a seed the client never sees: a turn
// already played is answered with the same state, one out of order refused. The requests whose
// numbers (from 1) are in `lostBefore` are lost before they reach it, those in `lostAfter`
// once it has played them; `duringLoss` runs at each loss.
class PlayedElsewhere : public platform::RemoteGame {
public:
    explicit PlayedElsewhere(std::uint64_t seed) {
        hidden.random.reseed(seed);
        initDirections(hidden);
    }

    SeenAnswer start() override {
        beginGame(hidden);
        return {SeenFate::Played, seenOf(hidden, 0, SeenOutcome::Playing), {}};
    }

    SeenAnswer play(std::int32_t turn, char letter) override {
        requests.emplace_back(turn, letter);
        const auto number = static_cast<int>(requests.size());
        if (lostBefore.contains(number)) {
            duringLoss();
            return {SeenFate::Lost, {}, "no answer"};
        }
        if (turn == played + 1) {
            ++played;
            const TurnOutcome outcome = playCommand(hidden, commandOfLetter(letter));
            state = seenOf(hidden, played,
                           letter == 'e'                     ? SeenOutcome::GivenUp
                           : outcome == TurnOutcome::Defeat  ? SeenOutcome::Defeat
                           : outcome == TurnOutcome::Victory ? SeenOutcome::Victory
                                                             : SeenOutcome::Playing);
        } else if (turn != played) {
            return {SeenFate::Refused, {}, "turn out of order"};
        }
        if (lostAfter.contains(number)) {
            duringLoss();
            return {SeenFate::Lost, {}, "no answer"};
        }
        return {SeenFate::Played, state, {}};
    }

    Game hidden;
    SeenState state;
    std::int32_t played = 0;
    std::vector<std::pair<std::int32_t, char>> requests;
    std::set<int> lostBefore;
    std::set<int> lostAfter;
    std::function<void()> duringLoss = [] {};
};

class RemoteTurnLoopTest : public testing::PlayFixture {
protected:
    // The client's game: it knows the directions and the mode, and nothing of the seed.
    RemoteTurnLoopTest() {
        game = Game{};
        initDirections(game);
        game.asciiMode = -1;
    }

    // Starts the game on `remote` and plays it with the words, as the contest does.
    RemoteEnd play(PlayedElsewhere& remote) {
        laySeen(game, remote.start().state);
        drawBoard(game);
        TurnWords words(game);
        return runRemoteTurnLoop(
            game, remote, 0, [&](const Turn& turn) { words.sayTurn(turn); },
            [&](std::string_view key) { words.sayReading(key); });
    }
};

// The board laid from what the server sends is drawn, and told in words, as the game it came
// from, in both modes.
TEST_F(RemoteTurnLoopTest, ABoardFromOutsideIsDrawnAndToldAsTheGameItCameFrom) {
    const auto frame = [] {
        return std::vector<std::uint32_t>(platform::frameBuffer(),
                                          platform::frameBuffer() + 640 * 480);
    };
    // Drawn and told from the state sent, then from the game itself.
    const auto compare = [&](const SeenState& seen, Game& local) {
        game.asciiMode = local.asciiMode;
        laySeen(game, seen);
        drawBoard(game);
        const std::vector<std::uint32_t> drawn = frame();
        TurnWords told(game);
        TurnWords own(local);
        drawBoard(local);
        EXPECT_TRUE(drawn == frame()) << "mode " << local.asciiMode << ", turn " << seen.turn;
        EXPECT_EQ(told.levelStart().text, own.levelStart().text);
        EXPECT_EQ(told.reading(Reading::Around).text, own.reading(Reading::Around).text);
        EXPECT_EQ(game.level, local.level);
        EXPECT_EQ(game.score, local.score);
    };
    for (const std::int32_t mode : {-1, 0}) {
        PlayedElsewhere remote(20270104);
        remote.hidden.asciiMode = mode;
        compare(remote.start().state, remote.hidden);
        for (const char letter : {'6', '6', '9', 't', '2'}) {
            remote.play(remote.played + 1, letter);
        }
        compare(remote.state, remote.hidden);
    }
}

// What the server may send that no board holds is left out: cells off the board, a second
// player. A level's robots are counted when it is new, not as they turn to debris.
TEST_F(RemoteTurnLoopTest, LaysOnlyWhatABoardCanHold) {
    laySeen(game, {0,
                   1,
                   0,
                   SeenOutcome::Playing,
                   {{5, 5, SeenKind::Player},
                    {6, 6, SeenKind::Player},
                    {0, 3, SeenKind::Robot},
                    {81, 3, SeenKind::Robot},
                    {3, 59, SeenKind::Debris},
                    {80, 58, SeenKind::Robot},
                    {1, 1, SeenKind::Exit}}});
    EXPECT_EQ(game.playerPos, GridPoint(5, 5));
    EXPECT_EQ(game.board.at(6, 6), CellKind::Empty);
    EXPECT_EQ(game.board.at(80, 58), CellKind::Robot);
    EXPECT_EQ(game.board.at(1, 1), CellKind::Exit);
    EXPECT_EQ(game.roster.size(), 1);
    EXPECT_EQ(game.robotCount, 1);
    laySeen(
        game,
        {1, 1, 1, SeenOutcome::Playing, {{5, 4, SeenKind::Player}, {80, 58, SeenKind::Debris}}});
    EXPECT_EQ(game.roster.size(), 0);
    EXPECT_EQ(game.robotCount, 1);
    EXPECT_EQ(game.board.at(5, 5), CellKind::Empty);
    EXPECT_EQ(game.score, 1);
}

// Each key that takes a turn is the next turn's letter, every other key stays here, and the
// game ends when the server says so, on the board the server played.
TEST_F(RemoteTurnLoopTest, SendsEachKeyAsTheNextTurnAndShowsTheServersBoard) {
    PlayedElsewhere remote(5);
    backend.type({"6", "s", "x", platform::keys::kUp, "9", platform::keys::kEscape});
    const RemoteEnd end = play(remote);
    EXPECT_EQ(end.outcome, TurnOutcome::Continue);
    EXPECT_EQ(end.refusal, "");
    EXPECT_EQ(remote.requests,
              (std::vector<std::pair<std::int32_t, char>>{{1, '6'}, {2, '8'}, {3, '9'}, {4, 'e'}}));
    EXPECT_EQ(game.board, remote.hidden.board);
    EXPECT_EQ(game.playerPos, remote.hidden.playerPos);
    // The status key was answered here, from the board laid.
    const bool statusSaid =
        std::any_of(backend.said().begin(), backend.said().end(),
                    [](const auto& words) { return words.text == "Level 1, score 0."; });
    EXPECT_TRUE(statusSaid);
    EXPECT_TRUE(backend.scriptDone());
}

// A lost request is said on the status row and once in words, then sent again as it was, a
// second and then two later, whether the server had played it or not; the keys pressed
// meanwhile take no turn, and the turn is played once.
TEST_F(RemoteTurnLoopTest, ALostTurnIsSaidOnTheStatusRowAndSentAgainUntilAnswered) {
    PlayedElsewhere remote(5);
    remote.lostBefore = {2};
    remote.lostAfter = {3};
    remote.duringLoss = [&] { backend.press("t"); };
    watchFrames();
    backend.type({"6", "6", platform::keys::kEscape});
    const double startedAt = platform::clockSeconds();
    const RemoteEnd end = play(remote);
    EXPECT_EQ(end.outcome, TurnOutcome::Continue);
    EXPECT_EQ(remote.requests, (std::vector<std::pair<std::int32_t, char>>{
                                   {1, '6'}, {2, '6'}, {2, '6'}, {2, '6'}, {3, 'e'}}));
    EXPECT_EQ(remote.played, 3);
    EXPECT_GE(platform::clockSeconds() - startedAt, 3.0);
    const std::string lost = "Connection lost: turn 2 sent again";
    const std::vector<std::string> lines = statusLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "SKARMO  Level: " + std::to_string(remote.hidden.level) +
                             " Score: " + std::to_string(remote.hidden.score) + "  " + lost),
              2);
    EXPECT_EQ(std::count_if(backend.said().begin(), backend.said().end(),
                            [&](const auto& words) {
                                return words.text == lost + " until the server answers.";
                            }),
              1);
    // After the answer the status row says nothing of it.
    EXPECT_EQ(live().row(59).find("Connection"), std::string::npos);
    EXPECT_EQ(game.board, remote.hidden.board);
}

// A turn the server refuses ends the game here with its words.
TEST_F(RemoteTurnLoopTest, ARefusalEndsTheGameWithTheServersWords) {
    PlayedElsewhere remote(5);
    backend.type({"6"});
    laySeen(game, remote.start().state);
    remote.played = 7;
    const RemoteEnd end = runRemoteTurnLoop(game, remote, 0);
    EXPECT_EQ(end.refusal, "turn out of order");
    EXPECT_EQ(remote.requests, (std::vector<std::pair<std::int32_t, char>>{{1, '6'}}));
}

}  // namespace
}  // namespace skarmo::game
