#include "game/turn_cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/key_table.h"
#include "game/turn.h"
#include "platform/random.h"
#include "support/game_fixture.h"
#include "support/sound_measure.h"

namespace skarmo::game {
namespace {

using platform::Cue;
using platform::CueKind;
using testing::put;
using testing::putPlayer;
using testing::putRobots;

TEST(PanTowardsTest, FollowsTheEastWardShareOfTheWay) {
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        double pan;
    };
    const Case cases[] = {
        {1, 0, 1},     {-5, 0, -1},      {0, -3, 0}, {0, 4, 0}, {0, 0, 0}, {1, -1, std::sqrt(0.5)},
        {-3, 4, -0.6}, {79, 1, 0.99992},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(panTowards(GridPoint(40, 30), GridPoint(40 + c.dx, 30 + c.dy)), c.pan, 1e-4)
            << c.dx << ", " << c.dy;
    }
}

class TurnCuesTest : public testing::GameFixture {
protected:
    // Plays `key` on the rules as the turn loop does and returns the cues the turn gives.
    std::vector<Cue> play(TurnCues& cues, const std::string& key) {
        const KeyCommand command = commandForKey(key);
        const TurnOutcome outcome = playCommand(game, command);
        return cues.next({command, outcome});
    }
};

struct Expected {
    CueKind kind;
    double pan;
    std::int32_t distance;
};

void expectCues(const std::vector<Cue>& cues, const std::vector<Expected>& expected) {
    ASSERT_EQ(cues.size(), expected.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(cues[i].kind, expected[i].kind) << i;
        EXPECT_NEAR(cues[i].pan, expected[i].pan, 1e-4) << i;
        EXPECT_EQ(cues[i].distance, expected[i].distance) << i;
    }
}

TEST_F(TurnCuesTest, AStepIsPlacedAtTheNearestRobot) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {60, 50});
    putRobots(game, {GridPoint(35, 5), GridPoint(10, 22)});
    TurnCues cues(game);
    // Up: the robots step to (34, 6) and (11, 21); the second is 9 west and 2 south of (20, 19).
    expectCues(play(cues, "8"), {{CueKind::Step, -9 / std::hypot(9.0, 2.0), 9}});
}

TEST_F(TurnCuesTest, ABlockedStepIsPlacedTheWayItWasTried) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {60, 50});
    put(game, CellKind::Debris, {21, 20});
    putRobots(game, {GridPoint(20, 40)});
    TurnCues cues(game);
    expectCues(play(cues, "6"), {{CueKind::Block, 1, 1}});
}

TEST_F(TurnCuesTest, DangerComesFirstAndWrecksLast) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {40, 20});
    // As the words' own case: the robot below steps into the debris, the other ends
    // north-east of the player's new cell. The wreck is placed where the robot stood.
    putRobots(game, {GridPoint(21, 25), GridPoint(23, 18)});
    put(game, CellKind::Debris, {21, 24});
    TurnCues cues(game);
    expectCues(play(cues, "6"), {{CueKind::Danger, std::sqrt(0.5), 1},
                                 {CueKind::Step, std::sqrt(0.5), 1},
                                 {CueKind::Debris, 0, 5}});
}

TEST_F(TurnCuesTest, NoDangerInTheLastColumn) {
    putPlayer(game, {79, 20});
    put(game, CellKind::Exit, {79, 50});
    putRobots(game, {GridPoint(78, 20)});
    TurnCues cues(game);
    // The robot follows to the player's side, but robots never enter column 80.
    const std::vector<Cue> heard = play(cues, "6");
    const GridPoint robot(game.roster.at(1).getX(), game.roster.at(1).getY());
    ASSERT_EQ(std::max(std::abs(robot.getX() - game.playerPos.getX()),
                       std::abs(robot.getY() - game.playerPos.getY())),
              1);
    expectCues(heard, {{CueKind::Step, panTowards(game.playerPos, robot), 1}});
}

TEST_F(TurnCuesTest, TheExitAndTheCapture) {
    game.random.reseed(5);
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {21, 20});
    putRobots(game, {GridPoint(20, 50)});
    {
        TurnCues cues(game);
        expectCues(play(cues, "6"), {{CueKind::Exit, 0, 1}});
    }
    testing::clearBoardState(game);
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {60, 50});
    putRobots(game, {GridPoint(19, 20)});
    TurnCues cues(game);
    expectCues(play(cues, "4"), {{CueKind::Capture, -1, 1}});
}

TEST_F(TurnCuesTest, ATeleportIsPlacedAtTheNearestRobotWhereItLands) {
    game.random.reseed(11);
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {60, 50});
    putRobots(game, {GridPoint(5, 5)});
    TurnCues cues(game);
    const std::vector<Cue> heard = play(cues, "t");
    ASSERT_FALSE(heard.empty());
    const Cue& teleport = heard.back();
    EXPECT_EQ(teleport.kind, CueKind::Teleport);
    const GridPoint robot(game.roster.at(1).getX(), game.roster.at(1).getY());
    EXPECT_DOUBLE_EQ(teleport.pan, panTowards(game.playerPos, robot));
    EXPECT_EQ(teleport.distance, std::max(std::abs(robot.getX() - game.playerPos.getX()),
                                          std::abs(robot.getY() - game.playerPos.getY())));
}

}  // namespace
}  // namespace skarmo::game
