// Redrawing the board after every turn against the cost of the clear it starts with: the
// ratio of the two says how much the cells and the status line add, whatever the machine.
#include <benchmark/benchmark.h>

#include "game/board.h"
#include "game/board_view.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace {

using namespace skarmo;

class HeadlessScreen {
public:
    HeadlessScreen() : scope_(backend_) {
        backend_.recordCompletedFrames(false);
        platform::openWindow(platform::kScreenWidth, platform::kScreenHeight);
        platform::seedRandom(1);
        game::initDirections();
        game::level = 49;
        game::score = 0;
        game::robotCount = 58;
        game::newLevel();
    }

private:
    platform::HeadlessBackend backend_;
    platform::BackendScope scope_;
};

void baselineClear(benchmark::State& state) {
    const HeadlessScreen screen;
    for (auto _ : state) {
        platform::clearScreen();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(baselineClear);

void drawBoardLevel50(benchmark::State& state) {
    const HeadlessScreen screen;
    game::asciiMode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        game::drawBoard();
        benchmark::ClobberMemory();
    }
    game::asciiMode = 0;
}
BENCHMARK(drawBoardLevel50)->Arg(0)->Arg(-1);

void printFullScreenOfText(benchmark::State& state) {
    const HeadlessScreen screen;
    const std::string line(80, 'x');
    for (auto _ : state) {
        platform::setTextPosition(1, 1);
        for (int row = 0; row < platform::kTextRows; ++row) {
            platform::print(line);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(printFullScreenOfText);

}  // namespace
