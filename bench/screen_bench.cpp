// The game's clear of the screen, the full-screen pictures, the help page, the high-score table,
// and the real window's present of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "baseline.h"
#include "game/high_scores.h"
#include "headless_screen.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "screens/pictures.h"
#include "screens/title_screen.h"

namespace skarmo::bench {
namespace {

// The game's own clear of the screen, which every board frame begins with.
void clearScreen(benchmark::State& state) {
    const HeadlessScreen screen;
    measure(state, 0.0, platform::clearScreen);
}
BENCHMARK(clearScreen)->UseManualTime();

void drawSplash(benchmark::State& state) {
    const HeadlessScreen screen;
    measure(state, 0.0, [] { screens::drawPicture(screens::splashPicture); });
}
BENCHMARK(drawSplash)->Name("drawPicture/splash")->UseManualTime();

void helpPage(benchmark::State& state) {
    const HeadlessScreen screen;
    measure(state, 0.0, [] { screens::showHelpPage(game::Palette::Game); });
}
BENCHMARK(helpPage)->UseManualTime();

// The full table, which fills the screen but for its last three rows.
void highScoresTable(benchmark::State& state) {
    HeadlessScreen screen;
    game::HighScores table;
    for (int entry = 0; entry < game::highScoreLimit; ++entry) {
        table.lines.append(game::highScoreEntry(100000 - entry * 1000, 100 - entry));
    }
    // A key for the wait that ends the table, which returns at once.
    measure(
        state, 0.0, [&] { screen.backend().press("x"); }, [&] { game::showHighScores(table); });
}
BENCHMARK(highScoresTable)->Name("highScores/57")->UseManualTime();

// The texture upload and the present of one frame, on the driver that needs no display.
void presentSdl(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::SdlBackend backend({.allowInvisibleDrivers = true});
    const platform::BackendScope scope(backend);
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        state.SkipWithError("no window on the dummy video driver");
        return;
    }
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    measure(state, 0.0, [&] { backend.present(); });
}
BENCHMARK(presentSdl)->Name("present/sdl")->UseManualTime();

}  // namespace
}  // namespace skarmo::bench
