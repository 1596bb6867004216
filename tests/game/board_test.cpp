#include "game/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "support/board_setup.h"

namespace skarmo::game {
namespace {

using testing::clearBoardState;
using testing::put;
using testing::putPlayer;
using testing::putRobots;

using Coordinates = std::pair<std::int32_t, std::int32_t>;
using Entry = std::tuple<CellKind, Coordinates>;

// Points and actors are reduced to pairs because pairs bring the equality and ordering that
// EXPECT_EQ and std::set need.
Coordinates xy(const GridPoint& p) {
    return {p.getX(), p.getY()};
}
Coordinates xy(const Actor& a) {
    return {a.getX(), a.getY()};
}

CellKind cellAt(game::Game& game, const GridPoint& p) {
    return game.board.at(p.getX(), p.getY());
}

std::vector<Entry> rosterEntries(game::Game& game) {
    std::vector<Entry> entries;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        entries.emplace_back(game.roster.at(i).getKind(), xy(game.roster.at(i)));
    }
    return entries;
}

// The invariants of a freshly laid-out level with `robots` robots.
void expectFreshLayout(game::Game& game, std::int32_t robots) {
    std::array<std::int32_t, 5> counts{};
    std::int32_t outsidePlacementArea = 0;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            const CellKind kind = game.board.at(x, y);
            ++counts[static_cast<std::size_t>(kind)];
            const bool inside = x >= 2 && x <= 78 && y >= 2 && y <= 56;
            if (kind != CellKind::Empty && !inside) {
                ++outsidePlacementArea;
            }
        }
    }
    EXPECT_EQ(outsidePlacementArea, 0);
    EXPECT_EQ(counts[static_cast<std::size_t>(CellKind::Player)], 1);
    EXPECT_EQ(cellAt(game, game.playerPos), CellKind::Player);
    EXPECT_EQ(counts[static_cast<std::size_t>(CellKind::Exit)], 1);
    EXPECT_LE(counts[static_cast<std::size_t>(CellKind::Debris)], 10);
    EXPECT_EQ(counts[static_cast<std::size_t>(CellKind::Robot)], robots);

    ASSERT_EQ(game.roster.size(), robots);
    std::set<Coordinates> robotCells;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        EXPECT_EQ(robot.getKind(), CellKind::Robot) << "entry " << i;
        EXPECT_EQ(game.board.at(robot.getX(), robot.getY()), CellKind::Robot) << "entry " << i;
        robotCells.insert(xy(robot));
    }
    EXPECT_EQ(robotCells.size(), static_cast<std::size_t>(robots));
}

class BoardRulesTest : public ::testing::Test {
protected:
    void SetUp() override { clearBoardState(game); }

    Game game;
};

struct RandomIntCase {
    std::int32_t low;
    std::int32_t high;
};

TEST(RandomIntTest, StaysWithinItsBoundsAndReachesEveryValue) {
    Game game;
    const RandomIntCase cases[] = {{2, 78}, {2, 56}, {1, 80}, {1, 58}, {5, 5}, {-3, 3}};
    game.random.reseed(12345);
    for (const RandomIntCase& c : cases) {
        std::set<std::int32_t> seen;
        for (int draw = 0; draw < 20000; ++draw) {
            const std::int32_t value = randomInt(game, c.low, c.high);
            ASSERT_GE(value, c.low) << c.low << ".." << c.high;
            ASSERT_LE(value, c.high) << c.low << ".." << c.high;
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low + 1))
            << c.low << ".." << c.high;
    }
}

TEST(DirectionsTest, RunClockwiseFromUp) {
    Game game;
    initDirections(game);
    const Coordinates expected[] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                    {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    for (std::size_t i = 0; i < game.directions.size(); ++i) {
        EXPECT_EQ(xy(game.directions[i]), expected[i]) << "entry " << i;
    }
}

struct MoveOntoCase {
    CellKind content;
    TurnOutcome outcome;
    bool moves;
};

TEST_F(BoardRulesTest, MovePlayerOntoEachKindOfCell) {
    const MoveOntoCase cases[] = {
        {CellKind::Empty, TurnOutcome::Continue, true},
        {CellKind::Debris, TurnOutcome::Continue, false},
        {CellKind::Exit, TurnOutcome::LevelDone, false},
        {CellKind::Robot, TurnOutcome::Defeat, false},
    };
    for (const MoveOntoCase& c : cases) {
        clearBoardState(game);
        const GridPoint from(10, 10);
        const GridPoint target = from + game.directions[1];
        putPlayer(game, from);
        put(game, c.content, target);
        Board expected = game.board;
        if (c.moves) {
            expected.set(from.getX(), from.getY(), CellKind::Empty);
            expected.set(target.getX(), target.getY(), CellKind::Player);
        }

        EXPECT_EQ(movePlayer(game, target), c.outcome) << static_cast<int>(c.content);
        EXPECT_EQ(xy(game.playerPos), xy(c.moves ? target : from)) << static_cast<int>(c.content);
        EXPECT_TRUE(game.board == expected) << static_cast<int>(c.content);
    }
}

struct WalkCase {
    std::string name;
    GridPoint from;
    std::size_t direction;
    bool moves;
};

TEST_F(BoardRulesTest, MovePlayerKeepsToColumns1To80AndRows1To56) {
    const WalkCase cases[] = {
        {"into column 0", {1, 10}, 6, false},
        {"into column 1", {2, 10}, 6, true},
        {"into column 81", {80, 10}, 2, false},
        {"into column 80", {79, 10}, 2, true},
        {"into row 0", {10, 1}, 0, false},
        {"into row 0, diagonally", {10, 1}, 1, false},
        {"into row 1", {10, 2}, 0, true},
        {"into row 57", {10, 56}, 4, false},
        {"into row 57, diagonally", {10, 56}, 3, false},
        {"into row 56", {10, 55}, 4, true},
    };
    for (const WalkCase& c : cases) {
        clearBoardState(game);
        putPlayer(game, c.from);
        const GridPoint target = c.from + game.directions[c.direction];
        const Board before = game.board;
        EXPECT_EQ(movePlayer(game, target), TurnOutcome::Continue) << c.name;
        EXPECT_EQ(xy(game.playerPos), xy(c.moves ? target : c.from)) << c.name;
        if (!c.moves) {
            EXPECT_TRUE(game.board == before) << c.name;
        }
    }
}

TEST_F(BoardRulesTest, PlayerOnRow57WalksOnlyUpwardAndOnRow58NotAtAll) {
    for (const std::int32_t row : {57, 58}) {
        for (std::size_t d = 0; d < game.directions.size(); ++d) {
            clearBoardState(game);
            const GridPoint from(40, row);
            putPlayer(game, from);
            const GridPoint target = from + game.directions[d];
            const bool upward = row == 57 && game.directions[d].getY() == -1;
            EXPECT_EQ(movePlayer(game, target), TurnOutcome::Continue);
            EXPECT_EQ(xy(game.playerPos), xy(upward ? target : from))
                << "row " << row << ", direction " << d;
        }
    }
}

TEST_F(BoardRulesTest, TeleportLandsOnlyOnEmptyCellsAnywhereOnTheBoard) {
    game.board.fill(CellKind::Debris);
    const std::vector<GridPoint> openCells = {{1, 1}, {80, 58}, {1, 57}, {79, 58}, {40, 1}};
    for (const GridPoint& cell : openCells) {
        put(game, CellKind::Empty, cell);
    }
    put(game, CellKind::Exit, {2, 2});
    put(game, CellKind::Robot, {3, 3});
    const GridPoint start(40, 30);
    putPlayer(game, start);

    std::set<Coordinates> expectedLandings = {xy(start)};
    for (const GridPoint& cell : openCells) {
        expectedLandings.insert(xy(cell));
    }
    std::set<Coordinates> landings;
    game.random.reseed(99);
    for (int teleport = 0; teleport < 300; ++teleport) {
        const GridPoint from = game.playerPos;
        const Board before = game.board;
        teleportPlayer(game);
        const GridPoint to = game.playerPos;
        ASSERT_EQ(before.at(to.getX(), to.getY()), CellKind::Empty) << "teleport " << teleport;
        Board expected = before;
        expected.set(from.getX(), from.getY(), CellKind::Empty);
        expected.set(to.getX(), to.getY(), CellKind::Player);
        ASSERT_TRUE(game.board == expected) << "teleport " << teleport;
        landings.insert(xy(to));
    }
    EXPECT_EQ(landings, expectedLandings);
}

TEST_F(BoardRulesTest, PlacementsDrawXBeforeY) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        game.random.reseed(seed);
        const std::int32_t levelX = randomInt(game, 2, 78);
        const std::int32_t levelY = randomInt(game, 2, 56);
        game.level = 0;
        game.robotCount = 9;
        game.random.reseed(seed);
        newLevel(game);
        EXPECT_EQ(xy(game.playerPos), Coordinates(levelX, levelY)) << "seed " << seed;

        clearBoardState(game);
        putPlayer(game, {1, 1});
        game.random.reseed(seed);
        const std::int32_t teleportX = randomInt(game, 1, 80);
        const std::int32_t teleportY = randomInt(game, 1, 58);
        ASSERT_NE(Coordinates(teleportX, teleportY), Coordinates(1, 1)) << "seed " << seed;
        game.random.reseed(seed);
        teleportPlayer(game);
        EXPECT_EQ(xy(game.playerPos), Coordinates(teleportX, teleportY)) << "seed " << seed;
    }
}

TEST_F(BoardRulesTest, FirstLevelPutsEverythingOnACellOfItsOwnInsideTheBorder) {
    std::int32_t mostDebris = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        clearBoardState(game);
        // Leftovers of a previous game, which the new level must clear away.
        put(game, CellKind::Debris, {1, 1});
        put(game, CellKind::Exit, {80, 58});
        putRobots(game, {{79, 57}, {30, 30}});
        game.roster.at(2).setKind(CellKind::Debris);
        put(game, CellKind::Debris, {30, 30});
        game.level = 0;
        game.score = 0;
        game.robotCount = 9;

        game.random.reseed(seed);
        ASSERT_EQ(newLevel(game), TurnOutcome::Continue);
        EXPECT_EQ(game.level, 1);
        EXPECT_EQ(game.robotCount, 10);
        EXPECT_EQ(game.score, 0);
        expectFreshLayout(game, 10);

        std::int32_t debris = 0;
        for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
            for (std::int32_t y = 1; y <= Board::kRows; ++y) {
                debris += game.board.at(x, y) == CellKind::Debris ? 1 : 0;
            }
        }
        mostDebris = std::max(mostDebris, debris);
    }
    EXPECT_EQ(mostDebris, 10);
}

// The first cells a new level draws, replayed from the generator: the player, then the exit
// until it finds a free cell, then the ten debris attempts.
struct ReplayedLayout {
    Coordinates player;
    // The last draw is the exit's cell; any earlier ones fell on the player.
    std::vector<Coordinates> exitDraws;
    // Holds all ten attempts, including those that the level drops.
    std::vector<Coordinates> debrisDraws;
};

Coordinates drawPlacement(game::Game& game) {
    const std::int32_t x = randomInt(game, 2, 78);
    const std::int32_t y = randomInt(game, 2, 56);
    return {x, y};
}

ReplayedLayout replayLayout(std::uint64_t seed) {
    Game game;
    game.random.reseed(seed);
    ReplayedLayout layout;
    layout.player = drawPlacement(game);
    do {
        layout.exitDraws.push_back(drawPlacement(game));
    } while (layout.exitDraws.back() == layout.player);
    for (int attempt = 0; attempt < 10; ++attempt) {
        layout.debrisDraws.push_back(drawPlacement(game));
    }
    return layout;
}

// The first seed from 1 whose replayed layout satisfies `wanted`.
template <typename Predicate>
std::uint64_t findSeed(Predicate wanted) {
    // There is no upper limit, so `wanted` must be something that some seed fulfils. Placement has
    // 77 * 55 = 4235 cells, so an exit drawn onto the player takes about 4235 seeds on average,
    // and a dropped debris attempt about 65.
    for (std::uint64_t seed = 1;; ++seed) {
        if (wanted(replayLayout(seed))) {
            return seed;
        }
    }
}

void layOutFirstLevel(game::Game& game, std::uint64_t seed) {
    clearBoardState(game);
    game.level = 0;
    game.robotCount = 9;
    game.random.reseed(seed);
    newLevel(game);
}

TEST_F(BoardRulesTest, AnExitDrawnOntoThePlayerIsDrawnAgain) {
    const std::uint64_t seed =
        findSeed([](const ReplayedLayout& layout) { return layout.exitDraws.size() > 1; });
    const ReplayedLayout layout = replayLayout(seed);
    layOutFirstLevel(game, seed);
    EXPECT_EQ(xy(game.playerPos), layout.player);
    const auto [exitX, exitY] = layout.exitDraws.back();
    EXPECT_EQ(game.board.at(exitX, exitY), CellKind::Exit) << "seed " << seed;
}

TEST_F(BoardRulesTest, ADebrisAttemptOnAnOccupiedCellIsDropped) {
    const auto occupied = [](const ReplayedLayout& layout, std::size_t attempt) {
        const Coordinates cell = layout.debrisDraws[attempt];
        const auto before = layout.debrisDraws.begin() + static_cast<std::ptrdiff_t>(attempt);
        return cell == layout.player || cell == layout.exitDraws.back() ||
               std::find(layout.debrisDraws.begin(), before, cell) != before;
    };
    const std::uint64_t seed = findSeed([&occupied](const ReplayedLayout& layout) {
        for (std::size_t attempt = 0; attempt < layout.debrisDraws.size(); ++attempt) {
            if (occupied(layout, attempt)) {
                return true;
            }
        }
        return false;
    });
    const ReplayedLayout layout = replayLayout(seed);
    std::set<Coordinates> expected;
    for (std::size_t attempt = 0; attempt < layout.debrisDraws.size(); ++attempt) {
        if (!occupied(layout, attempt)) {
            expected.insert(layout.debrisDraws[attempt]);
        }
    }
    layOutFirstLevel(game, seed);
    std::set<Coordinates> debris;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Debris) {
                debris.insert({x, y});
            }
        }
    }
    EXPECT_EQ(debris, expected) << "seed " << seed;
    EXPECT_LT(debris.size(), 10U);
}

TEST_F(BoardRulesTest, EachLevelAddsARobotAndPassingLevel100OnlyAddsTheBonus) {
    game.level = 0;
    game.score = 37;
    game.robotCount = 9;
    game.random.reseed(2024);
    for (std::int32_t n = 1; n <= 100; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        ASSERT_EQ(newLevel(game), TurnOutcome::Continue);
        ASSERT_EQ(game.level, n);
        ASSERT_EQ(game.robotCount, 9 + n);
        expectFreshLayout(game, 9 + n);
    }
    EXPECT_EQ(game.score, 37);

    const Board lastBoard = game.board;
    const std::vector<Entry> lastRoster = rosterEntries(game);
    const GridPoint lastPlayer = game.playerPos;
    EXPECT_EQ(newLevel(game), TurnOutcome::Victory);
    EXPECT_EQ(game.level, 101);
    EXPECT_EQ(game.score, 137);
    EXPECT_EQ(game.robotCount, 109);
    EXPECT_TRUE(game.board == lastBoard);
    EXPECT_EQ(rosterEntries(game), lastRoster);
    EXPECT_EQ(xy(game.playerPos), xy(lastPlayer));
}

TEST_F(BoardRulesTest, NewLevelIsReproducibleForAFixedSeed) {
    const auto layOut = [this] {
        game.level = 0;
        game.score = 0;
        game.robotCount = 9;
        game.random.reseed(77);
        newLevel(game);
        return std::tuple(game.board, rosterEntries(game), xy(game.playerPos));
    };
    const auto first = layOut();
    teleportPlayer(game);
    robotTurn(game);
    EXPECT_TRUE(layOut() == first);
}

struct ChaseCase {
    GridPoint player;
    Coordinates step;
};

TEST_F(BoardRulesTest, RobotStepsToTheNearestNeighbourAndTiesGoToTheFirstDirection) {
    const ChaseCase cases[] = {
        {{5, 10}, {9, 11}},  {{10, 15}, {11, 11}}, {{10, 5}, {10, 9}},
        {{15, 10}, {11, 9}}, {{5, 5}, {9, 9}},
    };
    for (const ChaseCase& c : cases) {
        clearBoardState(game);
        putPlayer(game, c.player);
        putRobots(game, {{10, 10}});
        const std::string name = "player at (" + std::to_string(c.player.getX()) + ", " +
                                 std::to_string(c.player.getY()) + ")";
        EXPECT_EQ(stepRobot(game, game.roster.at(1), game.playerPos), TurnOutcome::Continue)
            << name;
        EXPECT_EQ(xy(game.roster.at(1)), c.step) << name;
        EXPECT_EQ(game.board.at(10, 10), CellKind::Empty) << name;
        EXPECT_EQ(game.board.at(c.step.first, c.step.second), CellKind::Robot) << name;
    }
}

struct ChosenCellCase {
    std::string name;
    CellKind content;
    TurnOutcome outcome;
    CellKind robotKind;
    Coordinates robotCell;
    // What the board shows at (10, 10) after the step: empty if the robot left, debris if it was
    // wrecked there, robot if it waited or caught the player.
    CellKind leftAtStart;
    std::int32_t points;
};

// The robot at (10, 10) chooses (9, 11), whatever that cell holds: the player is at (5, 10), or
// at (9, 11) itself.
TEST_F(BoardRulesTest, WhatTheChosenCellHoldsDecidesTheStep) {
    const GridPoint start(10, 10);
    const GridPoint chosen(9, 11);
    const ChosenCellCase cases[] = {
        {"empty: moves",
         CellKind::Empty,
         TurnOutcome::Continue,
         CellKind::Robot,
         {9, 11},
         CellKind::Empty,
         0},
        {"debris: wrecked",
         CellKind::Debris,
         TurnOutcome::Continue,
         CellKind::Debris,
         {10, 10},
         CellKind::Debris,
         1},
        {"robot: wrecked",
         CellKind::Robot,
         TurnOutcome::Continue,
         CellKind::Debris,
         {10, 10},
         CellKind::Debris,
         1},
        {"exit: waits, though (9, 10) is as near",
         CellKind::Exit,
         TurnOutcome::Continue,
         CellKind::Robot,
         {10, 10},
         CellKind::Robot,
         0},
        {"player: defeat",
         CellKind::Player,
         TurnOutcome::Defeat,
         CellKind::Robot,
         {10, 10},
         CellKind::Robot,
         0},
    };
    for (const ChosenCellCase& c : cases) {
        clearBoardState(game);
        game.score = 5;
        if (c.content == CellKind::Player) {
            putPlayer(game, chosen);
        } else {
            putPlayer(game, {5, 10});
            put(game, c.content, chosen);
        }
        putRobots(game, {start});
        Board expected = game.board;
        expected.set(start.getX(), start.getY(), c.leftAtStart);
        if (c.content == CellKind::Empty) {
            expected.set(chosen.getX(), chosen.getY(), CellKind::Robot);
        }

        EXPECT_EQ(stepRobot(game, game.roster.at(1), game.playerPos), c.outcome) << c.name;
        EXPECT_EQ(game.roster.at(1).getKind(), c.robotKind) << c.name;
        EXPECT_EQ(xy(game.roster.at(1)), c.robotCell) << c.name;
        EXPECT_EQ(game.score, 5 + c.points) << c.name;
        EXPECT_TRUE(game.board == expected) << c.name;
    }
}

TEST_F(BoardRulesTest, StepRobotLeavesAnEntryThatIsNotLiveAlone) {
    for (const CellKind kind : {CellKind::Debris, CellKind::Empty}) {
        clearBoardState(game);
        putPlayer(game, {9, 10});
        putRobots(game, {{10, 10}});
        game.roster.at(1).setKind(kind);
        put(game, kind, {10, 10});
        const Board before = game.board;
        EXPECT_EQ(stepRobot(game, game.roster.at(1), game.playerPos), TurnOutcome::Continue);
        EXPECT_EQ(game.roster.at(1).getKind(), kind);
        EXPECT_EQ(xy(game.roster.at(1)), Coordinates(10, 10));
        EXPECT_EQ(game.score, 0);
        EXPECT_TRUE(game.board == before);
    }
}

struct EdgeCase {
    std::string name;
    GridPoint robot;
    GridPoint player;
    TurnOutcome outcome;
    Coordinates robotCell;
};

TEST_F(BoardRulesTest, RobotsKeepToColumns1To79AndToTheBoardsRows) {
    const EdgeCase cases[] = {
        {"beside a player in column 80: up", {79, 10}, {80, 10}, TurnOutcome::Continue, {79, 9}},
        {"above a player in column 80: down", {79, 9}, {80, 10}, TurnOutcome::Continue, {79, 10}},
        {"below a player in column 80: up", {79, 11}, {80, 10}, TurnOutcome::Continue, {79, 10}},
        {"not into row 0", {10, 1}, {20, 1}, TurnOutcome::Continue, {11, 1}},
        {"not into row 59", {20, 58}, {10, 58}, TurnOutcome::Continue, {19, 58}},
        {"into row 57", {10, 56}, {10, 58}, TurnOutcome::Continue, {11, 57}},
        {"onto a player on row 58", {10, 57}, {11, 58}, TurnOutcome::Defeat, {10, 57}},
    };
    for (const EdgeCase& c : cases) {
        clearBoardState(game);
        putPlayer(game, c.player);
        putRobots(game, {c.robot});
        EXPECT_EQ(robotTurn(game), c.outcome) << c.name;
        EXPECT_EQ(xy(game.roster.at(1)), c.robotCell) << c.name;
        EXPECT_EQ(game.board.at(c.robotCell.first, c.robotCell.second), CellKind::Robot) << c.name;
        EXPECT_EQ(cellAt(game, c.player), CellKind::Player) << c.name;
    }
}

struct RosterOrderCase {
    std::string name;
    std::vector<GridPoint> robots;
    // In roster order; it gives both the expected entries and, with the player added, the whole
    // expected board.
    std::vector<Entry> after;
    std::int32_t score;
};

// With the player at (5, 10), a robot at (10, 10) steps onto (9, 11) and one at (9, 11) onto
// (8, 12): whichever comes first in the roster decides whether the two collide.
TEST_F(BoardRulesTest, RosterOrderDecidesWhichOfTwoRobotsIsWrecked) {
    const RosterOrderCase cases[] = {
        {"the chaser first",
         {{10, 10}, {9, 11}},
         {{CellKind::Debris, {10, 10}}, {CellKind::Robot, {8, 12}}},
         1},
        {"the robot ahead first",
         {{9, 11}, {10, 10}},
         {{CellKind::Robot, {8, 12}}, {CellKind::Robot, {9, 11}}},
         0},
    };
    for (const RosterOrderCase& c : cases) {
        clearBoardState(game);
        putPlayer(game, {5, 10});
        putRobots(game, c.robots);
        Board expected;
        expected.set(5, 10, CellKind::Player);
        for (const auto& [kind, cell] : c.after) {
            expected.set(cell.first, cell.second, kind);
        }
        EXPECT_EQ(robotTurn(game), TurnOutcome::Continue) << c.name;
        EXPECT_EQ(rosterEntries(game), c.after) << c.name;
        EXPECT_EQ(game.score, c.score) << c.name;
        EXPECT_TRUE(game.board == expected) << c.name;
    }
}

TEST_F(BoardRulesTest, AWreckedEntryStaysAsDebrisAndWrecksRobotsThatRunIntoIt) {
    putPlayer(game, {5, 10});
    // Entry 1 runs into entry 2 and is wrecked; entry 3 then runs into entry 1's debris.
    putRobots(game, {{10, 10}, {9, 11}, {11, 9}});
    EXPECT_EQ(robotTurn(game), TurnOutcome::Continue);
    const std::vector<Entry> afterFirstTurn = {
        {CellKind::Debris, {10, 10}}, {CellKind::Robot, {8, 12}}, {CellKind::Debris, {11, 9}}};
    EXPECT_EQ(rosterEntries(game), afterFirstTurn);
    EXPECT_EQ(game.score, 2);
    EXPECT_EQ(game.board.at(10, 10), CellKind::Debris);
    EXPECT_EQ(game.board.at(11, 9), CellKind::Debris);

    EXPECT_EQ(robotTurn(game), TurnOutcome::Continue);
    const std::vector<Entry> afterSecondTurn = {
        {CellKind::Debris, {10, 10}}, {CellKind::Robot, {7, 12}}, {CellKind::Debris, {11, 9}}};
    EXPECT_EQ(rosterEntries(game), afterSecondTurn);
    EXPECT_EQ(game.score, 2);
}

TEST_F(BoardRulesTest, RobotsAfterTheOneThatReachesThePlayerKeepTheirPlaces) {
    putPlayer(game, {40, 30});
    putRobots(game, {{10, 10}, {41, 31}, {60, 50}, {20, 20}});
    EXPECT_EQ(robotTurn(game), TurnOutcome::Defeat);
    const std::vector<Entry> after = {{CellKind::Robot, {11, 11}},
                                      {CellKind::Robot, {41, 31}},
                                      {CellKind::Robot, {60, 50}},
                                      {CellKind::Robot, {20, 20}}};
    EXPECT_EQ(rosterEntries(game), after);
    EXPECT_EQ(game.board.at(40, 30), CellKind::Player);
    EXPECT_EQ(game.board.at(60, 50), CellKind::Robot);
    EXPECT_EQ(game.board.at(20, 20), CellKind::Robot);
    EXPECT_EQ(game.board.at(10, 10), CellKind::Empty);
}

}  // namespace
}  // namespace skarmo::game

namespace skarmo::game {
namespace {

struct OccupiedRowsCase {
    const char* name;
    std::vector<std::tuple<std::int32_t, std::int32_t, CellKind>> cells;
    std::int32_t x;
    // Row y is bit y - 1, so row 1 is the lowest bit and row 58 is bit 57; all 58 rows fit into 64
    // bits.
    std::uint64_t rows;
};

// The board view draws only the rows this names: a lost or stray bit is a cell drawn wrongly.
TEST(BoardGridTest, OccupiedRowsNamesEveryNonEmptyCellOfTheColumnAndNoOther) {
    // The last two cases use codes outside the named kinds: a cell counts as occupied when its
    // full value differs from Empty. Comparing only the low 16 bits would miss 0x10000 and its
    // negative.
    const std::vector<OccupiedRowsCase> cases = {
        {"empty board", {}, 1, 0},
        {"first and last row",
         {{5, 1, CellKind::Robot}, {5, 58, CellKind::Exit}},
         5,
         1 | std::uint64_t{1} << 57},
        {"neighbouring rows",
         {{7, 4, CellKind::Debris}, {7, 5, CellKind::Player}},
         7,
         std::uint64_t{0b11} << 3},
        {"the neighbour columns stay out",
         {{9, 58, CellKind::Robot}, {11, 1, CellKind::Robot}},
         10,
         0},
        {"last column, last row", {{80, 58, CellKind::Robot}}, 80, std::uint64_t{1} << 57},
        {"a code outside the table is not empty",
         {{3, 30, static_cast<CellKind>(7)}},
         3,
         std::uint64_t{1} << 29},
        {"codes that are empty in their low bytes are not empty",
         {{3, 16, static_cast<CellKind>(0x10000)}, {3, 17, static_cast<CellKind>(-0x10000)}},
         3,
         std::uint64_t{0b11} << 15},
    };
    for (const OccupiedRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board grid;
        for (const auto& [x, y, kind] : c.cells) {
            grid.set(x, y, kind);
        }
        EXPECT_EQ(grid.occupiedRows(c.x), c.rows);
    }
}

TEST(BoardGridTest, AFilledBoardHasEveryRowOfEveryColumnAndEmptiedIsAFreshBoard) {
    Board grid;
    grid.fill(CellKind::Debris);
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        // Sets the 58 lowest bits; the six bits above them have no row and must stay clear.
        EXPECT_EQ(grid.occupiedRows(x), (std::uint64_t{1} << Board::kRows) - 1) << x;
    }
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            grid.set(x, y, CellKind::Empty);
        }
    }
    // Equality with a new board shows that filling and then emptying cell by cell leaves no
    // difference behind.
    EXPECT_EQ(grid, Board{});
}

}  // namespace
}  // namespace skarmo::game
