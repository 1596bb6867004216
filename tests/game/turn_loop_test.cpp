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
    putPlayer({20, 20});
    putRobots({GridPoint(30, 20)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"5", "x", "\r", keys::kHome, keys::kEnd, keys::kPageUp, keys::kPageDown, "t\xFF",
                  "", kEscape});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Continue);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(roster.at(1).getX(), 30);
    EXPECT_EQ(playerPos.getX(), 20);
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
        board.fill(CellKind::Empty);
        putPlayer({20, 20});
        putRobots({});
        backend.type({c.key, kEscape});
        runTurnLoop();
        EXPECT_EQ(playerPos.getX(), 20 + c.dx) << c.key;
        EXPECT_EQ(playerPos.getY(), 20 + c.dy) << c.key;
    }
}

TEST_F(TurnLoopTest, ARefusedStepStillMovesTheRobots) {
    putPlayer({40, 56});
    put(CellKind::Debris, {39, 56});
    putRobots({GridPoint(40, 50)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"2", "4", kEscape});
    runTurnLoop();
    EXPECT_EQ(playerPos.getY(), 56);
    EXPECT_EQ(playerPos.getX(), 40);
    EXPECT_EQ(roster.at(1).getY(), 52);
    EXPECT_EQ(backend.frameCount(), frames + 2);
    EXPECT_EQ(live().cell(roster.at(1).getY(), roster.at(1).getX()).character, 'R');
}

TEST_F(TurnLoopTest, TeleportInEitherCaseIsOneTurnOfPlayerAndRobots) {
    for (const std::string key : {"t", "T"}) {
        platform::seedRandom(7);
        board.fill(CellKind::Empty);
        putPlayer({20, 20});
        putRobots({GridPoint(60, 40)});
        const std::uint64_t frames = backend.frameCount();
        backend.type({key, kEscape});
        runTurnLoop();
        EXPECT_NE(playerPos.getX() * 100 + playerPos.getY(), 20 * 100 + 20) << key;
        EXPECT_EQ(board.at(playerPos.getX(), playerPos.getY()), CellKind::Player) << key;
        EXPECT_EQ(board.at(20, 20), CellKind::Empty) << key;
        EXPECT_NE(roster.at(1).getX() * 100 + roster.at(1).getY(), 60 * 100 + 40) << key;
        EXPECT_EQ(backend.frameCount(), frames + 1) << key;
    }
}

TEST_F(TurnLoopTest, TheExitGivesTenPointsAndANewLevelWithoutRobotMoves) {
    putPlayer({10, 10});
    put(CellKind::Exit, {11, 10});
    putRobots({GridPoint(30, 30), GridPoint(31, 30)});
    platform::seedRandom(99);
    backend.type({"6", kEscape});
    watchFrames();
    runTurnLoop();
    const Board played = board;
    EXPECT_EQ(score, 10);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 2 Score: 10"});

    platform::seedRandom(99);
    level = 1;
    robotCount = 2;
    newLevel();
    EXPECT_TRUE(board == played) << "the robots moved after the new level was laid out";
}

TEST_F(TurnLoopTest, SteppingOntoARobotEndsInDefeatWithoutARedraw) {
    putPlayer({10, 10});
    putRobots({GridPoint(11, 10), GridPoint(30, 30)});
    const std::uint64_t frames = backend.frameCount();
    backend.type({"6", "x"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Defeat);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(roster.at(2).getX(), 30);
    EXPECT_EQ(playerPos.getX(), 10);
    EXPECT_FALSE(backend.scriptDone()) << "keys after the defeat stay for later";
}

TEST_F(TurnLoopTest, ARobotReachingThePlayerEndsTheGameAndLeavesThePreviousFrame) {
    putPlayer({10, 10});
    put(CellKind::Debris, {9, 10});
    putRobots({GridPoint(12, 10)});
    watchFrames();
    backend.type({"4", "4"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Defeat);
    EXPECT_EQ(statusLines().size(), 1U);
    EXPECT_EQ(live().text(10, 9, 2), "*@");
    EXPECT_EQ(roster.at(1).getX(), 11);
    EXPECT_EQ(roster.at(1).getY(), 11);
    EXPECT_EQ(live().cell(11, 11).character, 'R');
}

TEST_F(TurnLoopTest, KeysPressedAtOnceAreTakenOnePerPass) {
    putPlayer({20, 20});
    putRobots({});
    for (const char* key : {"6", "6", "6", "\x1B"}) {
        backend.press(key);
    }
    runTurnLoop();
    EXPECT_EQ(playerPos.getX(), 23);
    EXPECT_EQ(backend.sleptMilliseconds(), 4U);
    EXPECT_EQ(backend.restCount(), 0U) << "no pass idled while keys waited";
}

TEST_F(TurnLoopTest, TheExitOfLevel100WinsWithOneMoreBoardShowingLevel101) {
    standBelowTheLastExit();
    const Board before = board;
    watchFrames();
    backend.type({"8", "x"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Victory);
    EXPECT_EQ(score, 610);
    EXPECT_EQ(level, 101);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 101 Score: 610"});
    EXPECT_TRUE(board == before);
}

}  // namespace
}  // namespace skarmo::game
