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
#include "platform/random.h"
#include "support/saved_game.h"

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
    testing::SavedGame state;
    GridPoint target;
};

std::optional<GridPoint> stepThatGoesOn(const testing::SavedGame& start) {
    for (const GridPoint& step : directions) {
        start.restore();
        const GridPoint target = playerPos + step;
        const bool moved = movePlayer(target) == TurnOutcome::Continue &&
                           playerPos.getX() == target.getX() && playerPos.getY() == target.getY();
        if (moved && robotTurn() == TurnOutcome::Continue) {
            start.restore();
            return target;
        }
    }
    start.restore();
    return std::nullopt;
}

const Level100& level100() {
    static const Level100 fixed = [] {
        initDirections();
        for (std::uint64_t seed = 1;; ++seed) {
            platform::seedRandom(seed);
            game::level = 99;
            game::score = 0;
            game::robotCount = 108;
            newLevel();
            const testing::SavedGame start;
            const bool robotsMissThePlayer = robotTurn() == TurnOutcome::Continue;
            start.restore();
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
    level100().state.restore();
    asciiMode = mode;
    std::vector<double> clears;
    clears.reserve(static_cast<std::size_t>(state.max_iterations));
    const double board = measure(
        state, kDrawBoardTarget, [&] { clears.push_back(timeOnce(platform::clearScreen)); },
        drawBoard);
    const double clear = median(clears);
    if (clear > 0.0) {
        state.counters["vs_clear"] = board / clear;
        state.counters["clear_target"] = kDrawBoardClearTarget;
    }
    asciiMode = kGraphical;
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
    measure(
        state, kRobotTurnTarget, [&] { fixed.state.restore(); },
        [] { benchmark::DoNotOptimize(robotTurn()); });
}
BENCHMARK(robotTurn109)->Name("robotTurn/109")->UseManualTime();

void newLevel100(benchmark::State& state) {
    platform::seedRandom(1);
    measure(
        state, 0.0,
        [] {
            game::level = 99;
            game::robotCount = 108;
        },
        [] { benchmark::DoNotOptimize(newLevel()); });
}
BENCHMARK(newLevel100)->Name("newLevel/100")->UseManualTime();

// With `withWords`, also the words that the turn loop builds after each turn, heard or not:
// the cost that a player who does not listen pays for them (a tenth of a turn, about 1.1 times
// its vs_baseline: too little for a path that skips them).
void turnAt(benchmark::State& state, std::int32_t mode, bool withWords = false) {
    const HeadlessScreen screen;
    const Level100& fixed = level100();
    asciiMode = mode;
    TurnWords words;
    measure(
        state, kTurnTarget, [&] { fixed.state.restore(); },
        [&] {
            benchmark::DoNotOptimize(movePlayer(fixed.target));
            benchmark::DoNotOptimize(robotTurn());
            drawBoard();
            if (withWords) {
                words.sayTurn({commandForKey("6"), TurnOutcome::Continue});
            }
        });
    asciiMode = kGraphical;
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
