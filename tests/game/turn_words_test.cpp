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
    EXPECT_EQ(stepsBetween(GridPoint(10, 10), GridPoint(3, 15)), 7);
    EXPECT_EQ(stepsBetween(GridPoint(10, 10), GridPoint(10, 10)), 0);
}

TEST(ReadingKeysTest, TakeNoKeyOfTheKeyTable) {
    for (const std::string_view key : {"r", "R", "n", "N", "e", "E", "l", "L", "s", "S"}) {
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
    platform::Urgency lastUrgency() const { return backend.said().back().urgency; }

    // Plays `keys` in the turn loop, Escape after them.
    void play(std::vector<std::string> keys) {
        keys.push_back(platform::keys::kEscape);
        backend.type(keys);
        runTurnLoop(game, turnWords);
    }
};

TEST_F(TurnWordsTest, TheLevelStartNamesItsRobotsAndTheExit) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {20, 30});
    putRobots(game, {GridPoint(22, 18), GridPoint(10, 20)});
    sayLevelStart(game, turnWords);
    EXPECT_EQ(lastSaid(),
              "Level 1. 2 robots. Nearest: robot north-east, 2 steps; robot west, 10 steps. "
              "2 robots left. Exit south, 10 steps.");
    EXPECT_EQ(lastUrgency(), platform::Urgency::Polite);
}

TEST_F(TurnWordsTest, ATurnSaysWhatChangedAfterTheDanger) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {40, 20});
    // The robot below steps straight up into the debris; the other ends north-east of the
    // player's new cell.
    putRobots(game, {GridPoint(21, 25), GridPoint(23, 18)});
    put(game, CellKind::Debris, {21, 24});
    sayLevelStart(game, turnWords);
    play({"6"});
    const std::string words = backend.said()[1].text;
    EXPECT_EQ(words,
              "Danger: robot north-east. 1 robot turned to debris. 1 point, score 1. "
              "Nearest: robot north-east, 1 step. 1 robot left. Exit east, 19 steps.");
    EXPECT_EQ(backend.said()[1].urgency, platform::Urgency::Assertive);
}

TEST_F(TurnWordsTest, NoDangerInTheLastColumnWhichRobotsNeverEnter) {
    putPlayer(game, {80, 20});
    put(game, CellKind::Exit, {80, 40});
    putRobots(game, {GridPoint(79, 19)});
    sayLevelStart(game, turnWords);
    EXPECT_EQ(lastSaid(),
              "Level 1. 1 robot. Nearest: robot north-west, 1 step. 1 robot left. "
              "Exit south, 20 steps.");
}

TEST_F(TurnWordsTest, AStepIntoDebrisIsBlocked) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {20, 5});
    put(game, CellKind::Debris, {20, 19});
    putRobots(game, {GridPoint(60, 50)});
    sayLevelStart(game, turnWords);
    play({"8"});
    EXPECT_EQ(backend.said()[1].text,
              "Blocked. Nearest: robot south-east, 39 steps. 1 robot left. Exit north, 15 steps.");
}

TEST_F(TurnWordsTest, ReadingKeysAnswerWithoutATurn) {
    putPlayer(game, {20, 1});
    put(game, CellKind::Exit, {21, 2});
    put(game, CellKind::Debris, {19, 2});
    putRobots(game, {GridPoint(21, 1), GridPoint(30, 10), GridPoint(31, 12)});
    game.score = 7;
    sayLevelStart(game, turnWords);
    const std::string start = lastSaid();
    const std::uint64_t frames = backend.frameCount();
    play({"n", "e", "l", "s", "r", "R"});
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(game.roster.at(2).getX(), 30);
    const auto& said = backend.said();
    ASSERT_EQ(said.size(), 7U);
    EXPECT_EQ(said[1].text, "Within 10 steps: robot east, 1 step; robot south-east, 10 steps.");
    EXPECT_EQ(said[2].text, "Exit south-east, 1 step.");
    EXPECT_EQ(said[3].text,
              "Around: north wall, north-east wall, east robot, south-east exit, south empty, "
              "south-west debris, west empty, north-west wall.");
    EXPECT_EQ(said[4].text, "Level 1, score 7.");
    // The repeat says the last words again, however often.
    EXPECT_EQ(said[5].text, said[4].text);
    EXPECT_EQ(said[6].text, said[4].text);
    EXPECT_NE(start, said[4].text);
}

TEST_F(TurnWordsTest, DefeatAndANewLevelAreSaid) {
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {21, 20});
    putRobots(game, {GridPoint(60, 50)});
    game.robotCount = 1;
    sayLevelStart(game, turnWords);
    game.random.reseed(7);
    play({"6"});
    const std::string words = backend.said()[1].text;
    EXPECT_EQ(
        words.rfind("Exit reached. 10 points, score 10. Level 2. 2 robots. Nearest: robot ", 0), 0U)
        << words;

    game.board.fill(CellKind::Empty);
    putPlayer(game, {20, 20});
    putRobots(game, {GridPoint(21, 21)});
    backend.type("3");
    EXPECT_EQ(runTurnLoop(game, turnWords), TurnOutcome::Defeat);
    EXPECT_EQ(lastSaid(), "Caught by a robot. Game over, score 10.");
    EXPECT_EQ(lastUrgency(), platform::Urgency::Assertive);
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

struct Checked {
    int turns = 0;
    int dangers = 0;
    int levelsDone = 0;
};

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;
         from = at + separator.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "robot north-east, 2 steps" as its point and steps.
std::pair<std::string, std::int32_t> pointAndSteps(const std::string& text) {
    const std::vector<std::string> parts = split(text, ", ");
    EXPECT_EQ(parts.size(), 2U) << text;
    const std::string point = split(parts.front(), " ").back();
    return {point, std::stoi(parts.back())};
}

// The words of one turn, read as the player would, sentence by sentence, against the board
// they speak of.
void checkWords(game::Game& game, const platform::HeadlessBackend::Words& words,
                std::int32_t scoreBefore, Checked& checked) {
    std::string text = words.text;
    SCOPED_TRACE(text);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '.');
    text.pop_back();
    const std::vector<std::string> sentences = split(text, ". ");
    const std::vector<GridPoint> robots = robotsNow(game);

    const bool reached = robotsReachThePlayer(game);
    const bool danger = startsWith(sentences.front(), "Danger: ");
    EXPECT_EQ(danger, reached);
    EXPECT_EQ(words.urgency == platform::Urgency::Assertive, danger);
    if (danger) {
        ++checked.dangers;
        std::vector<std::string> named;
        for (const std::string& robot : split(sentences.front().substr(8), ", ")) {
            EXPECT_TRUE(startsWith(robot, "robot ")) << robot;
            named.push_back(robot.substr(6));
        }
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

    std::optional<std::size_t> left;
    std::vector<std::pair<std::string, std::int32_t>> nearest;
    std::optional<std::pair<std::string, std::int32_t>> exitWay;
    std::optional<std::pair<std::int32_t, std::int32_t>> points;
    for (const std::string& sentence : sentences) {
        if (sentence == "No robots left") {
            left = 0;
        } else if (sentence.ends_with(" left")) {
            left = std::stoul(sentence);
        } else if (startsWith(sentence, "Nearest: ")) {
            for (const std::string& robot : split(sentence.substr(9), "; ")) {
                nearest.push_back(pointAndSteps(robot));
            }
        } else if (startsWith(sentence, "Exit ") && sentence != "Exit reached") {
            exitWay = pointAndSteps(sentence);
        } else if (sentence.find(", score ") != std::string::npos) {
            points = {std::stoi(sentence), std::stoi(split(sentence, ", score ").back())};
        } else if (sentence == "Exit reached") {
            ++checked.levelsDone;
        }
    }
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, robots.size());

    std::vector<std::int32_t> distances;
    std::vector<std::pair<std::string, std::int32_t>> everyRobot;
    for (const GridPoint& r : robots) {
        distances.push_back(steps(game, r));
        everyRobot.emplace_back(pointByAngle(game, r), steps(game, r));
    }
    std::sort(distances.begin(), distances.end());
    distances.resize(std::min<std::size_t>(distances.size(), 5));
    ASSERT_EQ(nearest.size(), distances.size());
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        EXPECT_EQ(nearest[i].second, distances[i]);
        const auto found = std::find(everyRobot.begin(), everyRobot.end(), nearest[i]);
        ASSERT_NE(found, everyRobot.end()) << nearest[i].first << " " << nearest[i].second;
        everyRobot.erase(found);
    }

    ASSERT_TRUE(exitWay.has_value());
    bool exitFound = false;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Exit) {
                exitFound = true;
                EXPECT_EQ(exitWay->first, pointByAngle(game, GridPoint(x, y)));
                EXPECT_EQ(exitWay->second, steps(game, GridPoint(x, y)));
            }
        }
    }
    EXPECT_TRUE(exitFound);

    const std::int32_t gained = game.score - scoreBefore;
    EXPECT_EQ(points.has_value(), gained != 0);
    if (points) {
        EXPECT_EQ(points->first, gained);
        EXPECT_EQ(points->second, game.score);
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
        sayLevelStart(game, turnWords);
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
        runTurnLoop(game, turnWords);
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
