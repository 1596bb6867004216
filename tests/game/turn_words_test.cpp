#include "game/turn_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/key_table.h"
#include "game/turn_loop.h"
#include "platform/key_texts.h"
#include "platform/random.h"
#include "support/game_fixture.h"
#include "support/heard_words.h"

namespace skarmo::game {
namespace {

using testing::put;
using testing::putPlayer;
using testing::putRobots;

TEST(CompassPointTest, NamesTheNearestOfTheEightPoints) {
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        std::string_view point;
    };
    // North is up the screen, where rows count down; the turns between points fall at 22.5°.
    const Case cases[] = {
        {0, -1, "north"},     {1, -1, "north-east"},  {1, 0, "east"},
        {1, 1, "south-east"}, {0, 1, "south"},        {-1, 1, "south-west"},
        {-1, 0, "west"},      {-1, -1, "north-west"}, {2, -1, "north-east"},
        {3, -1, "east"},      {12, -5, "north-east"}, {5, -2, "east"},
        {-1, -12, "north"},   {-5, 12, "south-west"}, {-2, 5, "south"},
        {0, 0, "here"},       {79, 57, "south-east"}, {-79, 1, "west"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compassPoint(GridPoint(40, 30), GridPoint(40 + c.dx, 30 + c.dy)), c.point)
            << c.dx << ", " << c.dy;
    }
}

TEST(CompassPointTest, StepsAreTheLargerDifference) {
    EXPECT_EQ(stepsBetween(GridPoint(10, 10), GridPoint(12, 9)), 2);
    // A diagonal step covers a row and a column at once, so 7 columns and 5 rows take 7 steps, not
    // 12.
    EXPECT_EQ(stepsBetween(GridPoint(10, 10), GridPoint(3, 15)), 7);
    EXPECT_EQ(stepsBetween(GridPoint(10, 10), GridPoint(10, 10)), 0);
}

TEST(CompassPointTest, OffsetsNameColumnsThenRows) {
    const GridPoint from(40, 30);
    EXPECT_EQ(offsetWords(from, GridPoint(42, 29)), "2 east, 1 north");
    EXPECT_EQ(offsetWords(from, GridPoint(37, 30)), "3 west");
    EXPECT_EQ(offsetWords(from, GridPoint(40, 31)), "1 south");
    EXPECT_EQ(offsetWords(from, from), "here");
}

TEST(ReadingKeysTest, TakeNoKeyOfTheKeyTable) {
    for (const std::string_view key : {"r", "R", "n", "N", "e", "E", "l", "L", "s", "S",
                                       "i", "I", "j", "J", "k", "K", "m", "M", "v", "V"}) {
        EXPECT_NE(readingForKey(key), Reading::None) << key;
        EXPECT_EQ(commandForKey(key).action, KeyAction::None) << key;
    }
    EXPECT_EQ(readingForKey("t"), Reading::None);
    EXPECT_EQ(readingForKey("x"), Reading::None);
}

class TurnWordsTest : public testing::GameFixture {
protected:
    std::string lastSaid() const {
        return backend.said().empty() ? std::string() : backend.said().back().text;
    }
    // Needs at least one recorded utterance, because back() on an empty list is undefined;
    // lastSaid() covers that case with an empty string.
    platform::Urgency lastUrgency() const { return backend.said().back().urgency; }

    // Plays `keys` in the turn loop with the words told of each turn, Escape after them.
    void play(std::vector<std::string> keys) {
        keys.push_back(platform::keys::kEscape);
        backend.type(keys);
        runTurnLoop(
            game, [&](const Turn& turn) { words.sayTurn(turn); },
            [&](std::string_view key) { words.sayReading(key); });
    }

    TurnWords words{game};
};

// Boards with the words their start or one turn must give.
TEST_F(TurnWordsTest, BoardsAndTheirWords) {
    using Cells = std::vector<GridPoint>;
    struct Case {
        std::string_view name;
        GridPoint player;
        GridPoint exit;
        Cells robots;
        Cells debris;
        // Every other cell of the board holds debris.
        Cells emptyOnly;
        Verbosity verbosity;
        // None: the level's start.
        std::string key;
        std::string words;
        platform::Urgency urgency;
    };
    const auto polite = platform::Urgency::Polite;
    const auto assertive = platform::Urgency::Assertive;
    const Case cases[] = {
        {"near robots by their offset, farther by their way, none beyond 10",
         {20, 20},
         {20, 30},
         {{22, 19}, {17, 20}, {30, 25}, {35, 20}},
         {},
         {},
         Verbosity::Full,
         "",
         "Level 1. 4 robots. Nearest: robot 2 east, 1 north; robot 3 west; robot south-east, "
         "10 steps. 4 robots left. Exit 10 south.",
         polite},
        {"short words name the near robots and one beyond",
         {20, 20},
         {20, 30},
         {{22, 19}, {25, 25}, {30, 25}},
         {},
         {},
         Verbosity::Short,
         "",
         "Level 1. 3 robots. Nearest: robot 2 east, 1 north; robot south-east, 5 steps. "
         "3 robots left. Exit 10 south.",
         polite},
        {"a robot next door is the danger, said first",
         {20, 20},
         {20, 30},
         {{21, 19}, {20, 23}},
         {},
         {},
         Verbosity::Full,
         "",
         "Danger: robot north-east. Level 1. 2 robots. Nearest: robot 1 east, 1 north; robot "
         "3 south. 2 robots left. Exit 10 south.",
         assertive},
        {"the ways no step takes, in danger",
         {1, 1},
         {10, 10},
         {{2, 2}},
         {{1, 2}},
         {},
         Verbosity::Full,
         "",
         "Danger: robot south-east. No step north, north-east, south, south-west, west, "
         "north-west. Level 1. 1 robot. Nearest: robot 1 east, 1 south. 1 robot left. "
         "Exit 9 east, 9 south.",
         assertive},
        {"blocked by debris",
         {20, 20},
         {20, 5},
         {{60, 50}},
         {{20, 19}},
         {},
         Verbosity::Full,
         "8",
         "Blocked by debris north. Nearest: robot south-east, 39 steps. 1 robot left. Exit 15 "
         "north.",
         polite},
        {"blocked by the board's edge",
         {1, 20},
         {10, 20},
         {{60, 50}},
         {},
         {},
         Verbosity::Full,
         "4",
         "Blocked by the board's edge west. Nearest: robot south-east, 58 steps. 1 robot left. "
         "Exit 9 east.",
         polite},
        {"blocked by the last row the player walks",
         {30, 56},
         {30, 50},
         {{70, 10}},
         {},
         {},
         Verbosity::Full,
         "2",
         "Blocked by the board's edge south. Nearest: robot north-east, 45 steps. 1 robot left. "
         "Exit 6 north.",
         polite},
        {"the danger, then what the turn did, the nearest and the exit",
         {20, 20},
         {40, 20},
         {{21, 25}, {23, 18}},
         {{21, 24}},
         {},
         Verbosity::Full,
         "6",
         "Danger: robot north-east. 1 robot turned to debris. 1 point, score 1. Nearest: robot "
         "1 east, 1 north. 1 robot left. Exit 19 east.",
         assertive},
        // The only empty cell is (41, 58); the robot takes the cell the player left.
        {"a teleport beside a robot's next cell is danger at once",
         {42, 58},
         {10, 10},
         {{43, 58}},
         {},
         {{41, 58}},
         Verbosity::Full,
         "t",
         "Danger: robot east. No step north, north-east, east, south-east, south, south-west, "
         "west, north-west. Teleported. On row 58, which no step leaves: only a teleport. "
         "Nearest: robot 1 east. 1 robot left. Exit 31 west, 48 north.",
         assertive},
        {"a teleport into the last column, which robots never enter",
         {79, 30},
         {10, 10},
         {{79, 29}},
         {},
         {{80, 30}},
         Verbosity::Full,
         "t",
         "Teleported. In the last column, which robots never enter. Nearest: robot 1 west. "
         "1 robot left. Exit 70 west, 20 north.",
         polite},
        {"a teleport onto the row below the walked ones",
         {30, 30},
         {10, 10},
         {{70, 10}},
         {},
         {{30, 57}},
         Verbosity::Full,
         "t",
         "Teleported. Below the rows you walk: only steps north leave. 1 robot turned to "
         "debris. 1 point, score 1. No robots left. Exit 20 west, 47 north.",
         polite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clearBoardState(game);
        if (!c.emptyOnly.empty()) {
            game.board.fill(CellKind::Debris);
            for (const GridPoint& cell : c.emptyOnly) {
                put(game, CellKind::Empty, cell);
            }
        }
        putPlayer(game, c.player);
        put(game, CellKind::Exit, c.exit);
        for (const GridPoint& cell : c.debris) {
            put(game, CellKind::Debris, cell);
        }
        putRobots(game, c.robots);
        words.setVerbosity(c.verbosity);
        const std::size_t before = backend.said().size();
        words.sayLevelStart();
        if (!c.key.empty()) {
            play({c.key});
        }
        ASSERT_EQ(backend.said().size(), before + (c.key.empty() ? 1 : 2));
        EXPECT_EQ(lastSaid(), c.words);
        EXPECT_EQ(lastUrgency(), c.urgency);
    }
}

TEST_F(TurnWordsTest, ReadingKeysAnswerWithoutATurnAndRRepeatsTheTurn) {
    putPlayer(game, {20, 1});
    put(game, CellKind::Exit, {21, 2});
    put(game, CellKind::Debris, {19, 2});
    putRobots(game, {GridPoint(21, 1), GridPoint(30, 10), GridPoint(31, 12)});
    game.score = 7;
    words.sayLevelStart();
    const std::string start = lastSaid();
    const std::uint64_t frames = backend.frameCount();
    play({"n", "e", "l", "s", "r", "R"});
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(game.roster.at(2).getX(), 30);
    const auto& said = backend.said();
    ASSERT_EQ(said.size(), 7U);
    EXPECT_EQ(said[1].text, "Within 10 steps: robot 1 east; robot south-east, 10 steps.");
    EXPECT_EQ(said[2].text, "Exit 1 east, 1 south.");
    EXPECT_EQ(said[3].text,
              "Around: north wall, north-east wall, east robot, south-east exit, south empty, "
              "south-west debris, west empty, north-west wall.");
    EXPECT_EQ(said[4].text, "Level 1, score 7.");
    // The repeat says the level's start again, whatever was read since, however often.
    EXPECT_EQ(said[5].text, start);
    EXPECT_EQ(said[6].text, start);
    EXPECT_EQ(said[5].urgency, platform::Urgency::Assertive);
}

TEST_F(TurnWordsTest, TheReviewCursorWalksTheBoardWithoutATurn) {
    putPlayer(game, {2, 2});
    put(game, CellKind::Exit, {4, 2});
    put(game, CellKind::Debris, {2, 3});
    putRobots(game, {GridPoint(30, 30)});
    words.sayLevelStart();
    const std::uint64_t frames = backend.frameCount();
    play({"k", "k", "m", "j", "j", "i", "i", "i", "8", "k"});
    EXPECT_EQ(backend.frameCount(), frames + 1);
    std::vector<std::string> said;
    for (std::size_t i = 1; i < backend.said().size(); ++i) {
        said.push_back(backend.said()[i].text);
    }
    ASSERT_EQ(said.size(), 10U);
    EXPECT_EQ(said[0], "Empty, 1 east.");
    EXPECT_EQ(said[1], "Exit, 2 east.");
    EXPECT_EQ(said[2], "Empty, 2 east, 1 south.");
    EXPECT_EQ(said[3], "Empty, 1 east, 1 south.");
    EXPECT_EQ(said[4], "Debris, 1 south.");
    EXPECT_EQ(said[5], "You.");
    EXPECT_EQ(said[6], "Empty, 1 north.");
    // It stays on the board.
    EXPECT_EQ(said[7], "The board's edge.");
    // A turn brings it back to the player, who now stands on row 1.
    EXPECT_EQ(said[9], "Empty, 1 east.");
    EXPECT_EQ(game.playerPos.getY(), 1);
}

TEST_F(TurnWordsTest, TheVerbosityKeySwitchesAndIsKept) {
    struct KeepingBackend : platform::HeadlessBackend {
        std::string keptSetting(std::string_view name) override {
            return name == "words" ? kept : std::string();
        }
        void keepSetting(std::string_view name, std::string_view value) override {
            EXPECT_EQ(name, "words");
            kept = value;
        }
        std::string kept = "short";
    };
    KeepingBackend keeping;
    const platform::BackendScope keepingScope(keeping);
    TurnWords kept(game);
    EXPECT_EQ(kept.verbosity(), Verbosity::Short);
    EXPECT_EQ(kept.reading(Reading::Verbosity).text, "Full words: every robot within 10 steps.");
    EXPECT_EQ(keeping.kept, "full");
    EXPECT_EQ(TurnWords(game).verbosity(), Verbosity::Full);
    kept.reading(Reading::Verbosity);
    EXPECT_EQ(keeping.kept, "short");
}

TEST_F(TurnWordsTest, DefeatAndANewLevelAreSaid) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {21, 20});
    putRobots(game, {GridPoint(60, 50)});
    game.robotCount = 1;
    words.sayLevelStart();
    game.random.reseed(7);
    play({"6"});
    const std::string said = backend.said()[1].text;
    EXPECT_EQ(said.rfind("Exit reached. 10 points, score 10. ", 0), 0U) << said;
    EXPECT_NE(said.find(" Level 2. 2 robots. "), std::string::npos) << said;

    game.board.fill(CellKind::Empty);
    putPlayer(game, {20, 20});
    putRobots(game, {GridPoint(21, 21)});
    backend.type("3");
    EXPECT_EQ(runTurnLoop(game, [&](const Turn& turn) { words.sayTurn(turn); }),
              TurnOutcome::Defeat);
    EXPECT_EQ(lastSaid(), "Caught by a robot. Game over, score 10.");
    EXPECT_EQ(lastUrgency(), platform::Urgency::Assertive);
}

// The first seed whose second level starts with a robot next to the player: its danger comes
// after the exit reached.
TEST_F(TurnWordsTest, TheExitReachedComesBeforeTheNewLevelsDanger) {
    for (std::uint64_t seed = 1; seed < 5000; ++seed) {
        testing::clearBoardState(game);
        putPlayer(game, {20, 20});
        put(game, CellKind::Exit, {21, 20});
        putRobots(game, {GridPoint(60, 50)});
        game.robotCount = 40;
        words.sayLevelStart();
        game.random.reseed(seed);
        const KeyCommand step = commandForKey("6");
        const Words said = words.afterTurn({step, playCommand(game, step)});
        if (said.text.find("Danger") != std::string::npos) {
            EXPECT_EQ(said.text.rfind("Exit reached. 10 points, score 10. Danger: robot ", 0), 0U)
                << said.text;
            EXPECT_NE(said.text.find(". Level 2. 41 robots. "), std::string::npos) << said.text;
            EXPECT_EQ(said.urgency, platform::Urgency::Assertive);
            return;
        }
    }
    ADD_FAILURE() << "no seed gave a danger at the level's start";
}

// --- Every turn of bot games, checked against the board -------------------------------------

// The way from the player to `cell` as an angle, to the nearest eighth of a turn.
std::string pointByAngle(game::Game& game, const GridPoint& to) {
    static const char* const kPoints[] = {"east", "north-east", "north", "north-west",
                                          "west", "south-west", "south", "south-east"};
    const double angle =
        std::atan2(-(to.getY() - game.playerPos.getY()), to.getX() - game.playerPos.getX());
    const long eighth = std::lround(angle / (std::numbers::pi / 4));
    return kPoints[((eighth % 8) + 8) % 8];
}

std::int32_t steps(game::Game& game, const GridPoint& cell) {
    return std::max(std::abs(cell.getX() - game.playerPos.getX()),
                    std::abs(cell.getY() - game.playerPos.getY()));
}

std::vector<GridPoint> robotsNow(game::Game& game) {
    std::vector<GridPoint> cells;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        if (game.roster.at(i).getKind() == CellKind::Robot) {
            cells.emplace_back(game.roster.at(i).getX(), game.roster.at(i).getY());
        }
    }
    return cells;
}

// Whether the robots' next turn, with the player staying put, reaches the player: played on a
// copy of the state.
bool robotsReachThePlayer(game::Game& game) {
    const Board savedBoard = game.board;
    const Roster savedRoster = game.roster;
    const std::int32_t savedScore = game.score;
    const bool reached = robotTurn(game) == TurnOutcome::Defeat;
    game.board = savedBoard;
    game.roster = savedRoster;
    game.score = savedScore;
    return reached;
}

// A step onto a cell no robot stands next to, toward the exit; a teleport when none is safe.
std::string botMove(game::Game& game) {
    static const char* const kStepKeys[] = {"8", "9", "6", "3", "2", "1", "4", "7"};
    const std::vector<GridPoint> robots = robotsNow(game);
    std::optional<GridPoint> exit;
    for (std::int32_t x = 1; x <= Board::kColumns && !exit; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Exit) {
                exit = GridPoint(x, y);
            }
        }
    }
    std::string best = "t";
    std::int32_t bestDistance = 1000;
    for (std::size_t d = 0; d < game.directions.size(); ++d) {
        const GridPoint target = game.playerPos + game.directions[d];
        const CellKind kind = game.board.at(target.getX(), target.getY());
        if (target.getX() < 1 || target.getX() > 80 || target.getY() < 1 || target.getY() > 56 ||
            kind == CellKind::Debris || kind == CellKind::Robot) {
            continue;
        }
        const bool safe = std::none_of(robots.begin(), robots.end(), [&](const GridPoint& r) {
            return std::max(std::abs(r.getX() - target.getX()),
                            std::abs(r.getY() - target.getY())) <= 1;
        });
        const std::int32_t distance = exit ? std::max(std::abs(exit->getX() - target.getX()),
                                                      std::abs(exit->getY() - target.getY()))
                                           : 0;
        if ((safe || kind == CellKind::Exit) && distance < bestDistance) {
            best = kStepKeys[d];
            bestDistance = distance;
        }
    }
    return best;
}

// Tallies carried across all bot games. `turns` decides when play stops; the other two prove that
// the rarer sentences came up at all.
struct Checked {
    int turns = 0;
    int dangers = 0;
    int levelsDone = 0;
};

// How the words name a robot on `cell`: by its offset within three steps, else by its way.
std::string namedAs(game::Game& game, const GridPoint& cell) {
    const testing::Offset offset{cell.getX() - game.playerPos.getX(),
                                 cell.getY() - game.playerPos.getY()};
    if (steps(game, cell) <= kExactSteps) {
        return "at " + std::to_string(offset.dx) + "," + std::to_string(offset.dy);
    }
    return pointByAngle(game, cell) + " " + std::to_string(steps(game, cell));
}

std::string namedAs(const testing::HeardRobot& robot) {
    if (robot.offset) {
        return "at " + std::to_string(robot.offset->dx) + "," + std::to_string(robot.offset->dy);
    }
    return robot.point + " " + std::to_string(robot.steps);
}

// The words of one turn, read as the player would, sentence by sentence, against the board
// they speak of.
void checkWords(game::Game& game, const platform::HeadlessBackend::Words& words,
                std::int32_t scoreBefore, Checked& checked) {
    SCOPED_TRACE(words.text);
    ASSERT_FALSE(words.text.empty());
    ASSERT_EQ(words.text.back(), '.');
    const testing::HeardWords heard = testing::hear(words.text);
    const std::vector<GridPoint> robots = robotsNow(game);

    const bool reached = robotsReachThePlayer(game);
    const bool danger = heard.dangerAt.has_value();
    EXPECT_EQ(danger, reached);
    EXPECT_EQ(words.urgency == platform::Urgency::Assertive, danger);
    // The danger first, but for the exit just reached, which comes before the new level.
    if (heard.exitReached) {
        ++checked.levelsDone;
        EXPECT_EQ(heard.sentences.front(), "Exit reached");
        EXPECT_EQ(heard.dangerAt.value_or(2), 2U);
    } else {
        EXPECT_EQ(heard.dangerAt.value_or(0), 0U);
    }
    if (danger) {
        ++checked.dangers;
        std::vector<std::string> named = heard.danger;
        std::vector<std::string> adjacent;
        for (const GridPoint& r : robots) {
            if (steps(game, r) == 1) {
                adjacent.push_back(pointByAngle(game, r));
            }
        }
        std::sort(named.begin(), named.end());
        std::sort(adjacent.begin(), adjacent.end());
        EXPECT_EQ(named, adjacent);
    }

    ASSERT_TRUE(heard.robotsLeft.has_value());
    EXPECT_EQ(*heard.robotsLeft, robots.size());

    // Every robot within ten steps, the nearest first, and no other; the nearest alone when
    // none is so near.
    std::vector<std::string> expected;
    std::int32_t nearest = 1000;
    for (const GridPoint& r : robots) {
        nearest = std::min(nearest, steps(game, r));
        if (steps(game, r) <= kNearbySteps) {
            expected.push_back(namedAs(game, r));
        }
    }
    if (expected.empty() && !robots.empty()) {
        const std::string heardFirst = heard.robots.empty() ? "" : namedAs(heard.robots[0]);
        for (const GridPoint& r : robots) {
            if (steps(game, r) == nearest && namedAs(game, r) == heardFirst) {
                expected.push_back(heardFirst);
                break;
            }
        }
        if (expected.empty()) {
            expected.emplace_back("one of the nearest robots");
        }
    }
    std::vector<std::string> named;
    for (std::size_t i = 0; i < heard.robots.size(); ++i) {
        named.push_back(namedAs(heard.robots[i]));
        if (i > 0) {
            EXPECT_LE(heard.robots[i - 1].steps, heard.robots[i].steps);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, expected);

    ASSERT_TRUE(heard.exit.has_value());
    bool exitFound = false;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Exit) {
                exitFound = true;
                EXPECT_EQ(*heard.exit,
                          (testing::Offset{x - game.playerPos.getX(), y - game.playerPos.getY()}));
            }
        }
    }
    EXPECT_TRUE(exitFound);

    const std::int32_t gained = game.score - scoreBefore;
    EXPECT_EQ(heard.points.has_value(), gained != 0);
    if (heard.points) {
        EXPECT_EQ(*heard.points, gained);
        EXPECT_EQ(heard.score, game.score);
    }
    ++checked.turns;
}

TEST_F(TurnWordsTest, EveryTurnOfBotGamesIsToldAsTheBoardStands) {
    game.random.reseed(2026);
    Checked checked;
    int games = 0;
    while (checked.turns < 2000) {
        game.level = 0;
        game.score = 0;
        game.robotCount = 9;
        newLevel(game);
        drawBoard(game);
        // Past the time the last game's end holds the words that follow it.
        backend.setClock(backend.clockSeconds() + 60.0);
        words.sayLevelStart();
        std::size_t seen = backend.said().size();
        std::int32_t scoreBefore = game.score;
        backend.typeFrom([&]() -> std::string {
            if (backend.said().size() > seen) {
                checkWords(game, backend.said().back(), scoreBefore, checked);
                seen = backend.said().size();
                scoreBefore = game.score;
            }
            return checked.turns >= 2000 ? platform::keys::kEscape : botMove(game);
        });
        runTurnLoop(game, [&](const Turn& turn) { words.sayTurn(turn); });
        ++games;
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    // The games reach the cases the words tell apart.
    EXPECT_GT(checked.dangers, 0);
    EXPECT_GT(checked.levelsDone, 0);
    EXPECT_GT(games, 1);
}

}  // namespace
}  // namespace skarmo::game
