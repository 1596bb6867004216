// A frame of the board, a whole turn and its parts, on a level-100 board: 109 robots, the
// debris, the exit and the player.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "baseline.h"
#include "game/board.h"
#include "game/board_view.h"
#include "game/key_table.h"
#include "game/turn_words.h"
#include "headless_screen.h"
#include "platform/platform.h"

namespace skarmo::bench {
namespace {

using namespace skarmo::game;

constexpr double kDrawBoardTarget = 1.25;
constexpr double kDrawBoardClearTarget = 1.5;
constexpr double kTurnTarget = 1.35;
constexpr double kRobotTurnTarget = 0.1;

constexpr std::int32_t kAscii = -1;
constexpr std::int32_t kGraphical = 0;

// A level-100 board on which the robots' turn does not reach the player, and a step after which
// it does not either: turns that go on, with every robot moving.
struct Level100 {
    Game state;
    GridPoint target;
};

std::optional<GridPoint> stepThatGoesOn(const Game& start) {
    for (const GridPoint& step : start.directions) {
        Game game = start;
        const GridPoint target = game.playerPos + step;
        const bool moved = movePlayer(game, target) == TurnOutcome::Continue &&
                           game.playerPos.getX() == target.getX() &&
                           game.playerPos.getY() == target.getY();
        if (moved && robotTurn(game) == TurnOutcome::Continue) {
            return target;
        }
    }
    return std::nullopt;
}

const Level100& level100() {
    static const Level100 fixed = [] {
        for (std::uint64_t seed = 1;; ++seed) {
            Game start;
            initDirections(start);
            start.random.reseed(seed);
            start.level = 99;
            start.robotCount = 108;
            newLevel(start);
            Game game = start;
            const bool robotsMissThePlayer = robotTurn(game) == TurnOutcome::Continue;
            const std::optional<GridPoint> target = stepThatGoesOn(start);
            if (robotsMissThePlayer && target) {
                return Level100{start, *target};
            }
        }
    }();
    return fixed;
}

// Also as vs_clear, a ratio to the clear of the screen that the board begins with: each
// iteration times a clear just before the board, so that both meet the machine in the same
// state, however its load changes during the run.
void drawBoardAt(benchmark::State& state, std::int32_t mode) {
    const HeadlessScreen screen;
    Game game = level100().state;
    game.asciiMode = mode;
    std::vector<double> clears;
    clears.reserve(static_cast<std::size_t>(state.max_iterations));
    const double board = measure(
        state, kDrawBoardTarget, [&] { clears.push_back(timeOnce(platform::clearScreen)); },
        [&] { drawBoard(game); });
    const double clear = median(clears);
    if (clear > 0.0) {
        state.counters["vs_clear"] = board / clear;
        state.counters["clear_target"] = kDrawBoardClearTarget;
    }
}

void drawBoardAscii(benchmark::State& state) {
    drawBoardAt(state, kAscii);
}
void drawBoardGraphical(benchmark::State& state) {
    drawBoardAt(state, kGraphical);
}
BENCHMARK(drawBoardAscii)->Name("drawBoard/ascii")->UseManualTime();
BENCHMARK(drawBoardGraphical)->Name("drawBoard/graphical")->UseManualTime();

void robotTurn109(benchmark::State& state) {
    const Level100& fixed = level100();
    Game game;
    measure(
        state, kRobotTurnTarget, [&] { game = fixed.state; },
        [&] { benchmark::DoNotOptimize(robotTurn(game)); });
}
BENCHMARK(robotTurn109)->Name("robotTurn/109")->UseManualTime();

void newLevel100(benchmark::State& state) {
    Game game;
    game.random.reseed(1);
    measure(
        state, 0.0,
        [&] {
            game.level = 99;
            game.robotCount = 108;
        },
        [&] { benchmark::DoNotOptimize(newLevel(game)); });
}
BENCHMARK(newLevel100)->Name("newLevel/100")->UseManualTime();

// With `withWords`, also the words that the turn loop builds after each turn, heard or not:
// the cost that a player who does not listen pays for them (a tenth of a turn, about 1.1 times
// its vs_baseline: too little for a path that skips them).
void turnAt(benchmark::State& state, std::int32_t mode, bool withWords = false) {
    const HeadlessScreen screen;
    const Level100& fixed = level100();
    Game game;
    TurnWords words(game);
    measure(
        state, kTurnTarget,
        [&] {
            game = fixed.state;
            game.asciiMode = mode;
        },
        [&] {
            benchmark::DoNotOptimize(movePlayer(game, fixed.target));
            benchmark::DoNotOptimize(robotTurn(game));
            drawBoard(game);
            if (withWords) {
                words.sayTurn({commandForKey("6"), TurnOutcome::Continue});
            }
        });
}

void turnAscii(benchmark::State& state) {
    turnAt(state, kAscii);
}
void turnGraphical(benchmark::State& state) {
    turnAt(state, kGraphical);
}
void turnGraphicalWithWords(benchmark::State& state) {
    turnAt(state, kGraphical, true);
}
BENCHMARK(turnAscii)->Name("turn/ascii")->UseManualTime();
BENCHMARK(turnGraphical)->Name("turn/graphical")->UseManualTime();
BENCHMARK(turnGraphicalWithWords)->Name("turn/graphical+words")->UseManualTime();

}  // namespace
}  // namespace skarmo::bench
