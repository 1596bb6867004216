#include "game/turn_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "platform/key_texts.h"
#include "platform/random.h"
#include "screens/pictures.h"
#include "support/play_fixture.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

using testing::put;
using testing::putPlayer;
using testing::putRobots;

namespace keys = platform::keys;
using keys::kClose;
using keys::kEscape;

using TurnLoopTest = testing::PlayFixture;

TEST_F(TurnLoopTest, KeysOutsideTheTableTakeNoTurnAndDrawNothing) {
    putPlayer(game, {20, 20});
    putRobots(game, {GridPoint(30, 20)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"5", "x", "\r", keys::kHome, keys::kEnd, keys::kPageUp, keys::kPageDown, "t\xFF",
                  "", kEscape});
    EXPECT_EQ(runTurnLoop(game), TurnOutcome::Continue);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(game.roster.at(1).getX(), 30);
    EXPECT_EQ(game.playerPos.getX(), 20);
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(TurnLoopTest, EveryTableKeyStepsInItsDirection) {
    struct Case {
        std::string key;
        int dx;
        int dy;
    };
    const std::vector<Case> cases = {
        {keys::kUp, 0, -1},   {"8", 0, -1}, {keys::kDown, 0, 1},  {"2", 0, 1},
        {keys::kRight, 1, 0}, {"6", 1, 0},  {keys::kLeft, -1, 0}, {"4", -1, 0},
        {"7", -1, -1},        {"9", 1, -1}, {"1", -1, 1},         {"3", 1, 1},
    };
    for (const Case& c : cases) {
        game.board.fill(CellKind::Empty);
        putPlayer(game, {20, 20});
        putRobots(game, {});
        backend.type({c.key, kEscape});
        runTurnLoop(game);
        EXPECT_EQ(game.playerPos.getX(), 20 + c.dx) << c.key;
        EXPECT_EQ(game.playerPos.getY(), 20 + c.dy) << c.key;
    }
}

TEST_F(TurnLoopTest, ARefusedStepStillMovesTheRobots) {
    putPlayer(game, {40, 56});
    put(game, CellKind::Debris, {39, 56});
    putRobots(game, {GridPoint(40, 50)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"2", "4", kEscape});
    runTurnLoop(game);
    EXPECT_EQ(game.playerPos.getY(), 56);
    EXPECT_EQ(game.playerPos.getX(), 40);
    EXPECT_EQ(game.roster.at(1).getY(), 52);
    EXPECT_EQ(backend.frameCount(), frames + 2);
    EXPECT_EQ(live().cell(game.roster.at(1).getY(), game.roster.at(1).getX()).character, 'R');
}

TEST_F(TurnLoopTest, TeleportInEitherCaseIsOneTurnOfPlayerAndRobots) {
    for (const std::string key : {"t", "T"}) {
        game.random.reseed(7);
        game.board.fill(CellKind::Empty);
        putPlayer(game, {20, 20});
        putRobots(game, {GridPoint(60, 40)});
        const std::uint64_t frames = backend.frameCount();
        backend.type({key, kEscape});
        runTurnLoop(game);
        EXPECT_NE(game.playerPos.getX() * 100 + game.playerPos.getY(), 20 * 100 + 20) << key;
        EXPECT_EQ(game.board.at(game.playerPos.getX(), game.playerPos.getY()), CellKind::Player)
            << key;
        EXPECT_EQ(game.board.at(20, 20), CellKind::Empty) << key;
        EXPECT_NE(game.roster.at(1).getX() * 100 + game.roster.at(1).getY(), 60 * 100 + 40) << key;
        EXPECT_EQ(backend.frameCount(), frames + 1) << key;
    }
}

TEST_F(TurnLoopTest, TheExitGivesTenPointsAndANewLevelWithoutRobotMoves) {
    putPlayer(game, {10, 10});
    put(game, CellKind::Exit, {11, 10});
    putRobots(game, {GridPoint(30, 30), GridPoint(31, 30)});
    game.random.reseed(99);
    backend.type({"6", kEscape});
    watchFrames();
    runTurnLoop(game);
    const Board played = game.board;
    EXPECT_EQ(game.score, 10);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 2 Score: 10"});

    game.random.reseed(99);
    game.level = 1;
    game.robotCount = 2;
    newLevel(game);
    EXPECT_TRUE(game.board == played) << "the robots moved after the new level was laid out";
}

TEST_F(TurnLoopTest, SteppingOntoARobotEndsInDefeatWithoutARedraw) {
    putPlayer(game, {10, 10});
    putRobots(game, {GridPoint(11, 10), GridPoint(30, 30)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"6", "x"});
    EXPECT_EQ(runTurnLoop(game), TurnOutcome::Defeat);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(game.roster.at(2).getX(), 30);
    EXPECT_EQ(game.playerPos.getX(), 10);
    EXPECT_FALSE(backend.scriptDone()) << "keys after the defeat stay for later";
}

TEST_F(TurnLoopTest, ARobotReachingThePlayerEndsTheGameAndLeavesThePreviousFrame) {
    putPlayer(game, {10, 10});
    put(game, CellKind::Debris, {9, 10});
    putRobots(game, {GridPoint(12, 10)});
    watchFrames();
    backend.type({"4", "4"});
    EXPECT_EQ(runTurnLoop(game), TurnOutcome::Defeat);
    EXPECT_EQ(statusLines().size(), 1U);
    EXPECT_EQ(live().text(10, 9, 2), "*@");
    EXPECT_EQ(game.roster.at(1).getX(), 11);
    EXPECT_EQ(game.roster.at(1).getY(), 11);
    EXPECT_EQ(live().cell(11, 11).character, 'R');
}

TEST_F(TurnLoopTest, KeysPressedAtOnceAreTakenOnePerPass) {
    putPlayer(game, {20, 20});
    putRobots(game, {});
    for (const char* key : {"6", "6", "6", "\x1B"}) {
        backend.press(key);
    }
    runTurnLoop(game);
    EXPECT_EQ(game.playerPos.getX(), 23);
    EXPECT_EQ(backend.sleptMilliseconds(), 4U);
    EXPECT_EQ(backend.restCount(), 0U) << "no pass idled while keys waited";
}

TEST_F(TurnLoopTest, TheExitOfLevel100WinsWithOneMoreBoardShowingLevel101) {
    standBelowTheLastExit();
    const Board before = game.board;
    watchFrames();
    backend.type({"8", "x"});
    EXPECT_EQ(runTurnLoop(game), TurnOutcome::Victory);
    EXPECT_EQ(game.score, 610);
    EXPECT_EQ(game.level, 101);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 101 Score: 610"});
    EXPECT_TRUE(game.board == before);
}

}  // namespace
}  // namespace skarmo::game
