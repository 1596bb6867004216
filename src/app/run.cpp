#include "app/run.h"

#include <chrono>
#include <string>

#include "app/tape_files.h"

#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "game/tape_recorder.h"
#include "game/turn.h"
#include "game/turn_cues.h"
#include "game/turn_loop.h"
#include "game/turn_words.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/text.h"
#include "screens/pictures.h"
#include "screens/title_screen.h"

namespace skarmo::app {
namespace {

constexpr const char* kCaption = "Skarmo v" SKARMO_VERSION;

void keepGame(const Run& run, game::TapeRecorder& recorder, game::TurnOutcome outcome) {
    if (!run.setup.stateFolder && !run.setup.gameKept) {
        return;
    }
    game::Tape tape = recorder.finish(outcome);
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    tape.date = utcDate(seconds);
    if (run.setup.stateFolder) {
        keepTape(*run.setup.stateFolder, tape, seconds, static_cast<int>(milliseconds % 1000));
    }
    if (run.setup.gameKept) {
        run.setup.gameKept(tape);
    }
}

// Waits for Y or N in either case; every other key is ignored.
bool askToPlayAgain() {
    platform::tellScreen(platform::Screen::Question);
    platform::printLine("");
    platform::printLine("Do you want to play again? [Y/N]");
    for (;;) {
        const std::string answer = platform::upperCase(platform::pollKeyOrIdle());
        if (answer == "Y") {
            return true;
        }
        if (answer == "N") {
            return false;
        }
    }
}

}  // namespace

bool endGame(const game::Game& game, game::TurnOutcome outcome) {
    const bool finished =
        outcome == game::TurnOutcome::Defeat || outcome == game::TurnOutcome::Victory;
    if (finished) {
        platform::tellScreen(platform::Screen::Picture);
    }
    if (outcome == game::TurnOutcome::Defeat) {
        screens::showPicture(screens::defeatPicture);
    } else if (outcome == game::TurnOutcome::Victory) {
        screens::showPicture(screens::victoryPicture);
    }
    platform::clearScreen();
    if (finished) {
        game::HighScores table;
        game::recordHighScore(table, game);
        platform::tellScreen(platform::Screen::Table);
        game::showHighScores(table);
    }
    platform::clearScreen();
    return askToPlayAgain();
}

bool playOneGame(Run& run) {
    game::TapeRecorder recorder(run.game);
    game::Tape heading;
    heading.gameVersion = SKARMO_VERSION;
    heading.seed = run.seed;
    heading.ascii = run.game.asciiMode == -1;
    heading.source = run.setup.source;
    recorder.begin(heading);
    game::beginGame(run.game);
    game::drawBoard(run.game);
    game::TurnWords words(run.game);
    words.sayLevelStart();
    game::TurnCues cues(run.game);
    const game::TurnOutcome outcome = game::runTurnLoop(
        run.game,
        [&](const game::Turn& turn) {
            recorder.observe(turn);
            if (run.setup.sound) {
                platform::playCues(cues.next(turn));
            }
            words.sayTurn(turn);
        },
        [&](std::string_view key) { words.sayReading(key); });
    // Kept before the picture, so that neither the table's turn nor a player who closes the
    // game on the picture or the table can lose it.
    keepGame(run, recorder, outcome);
    return endGame(run.game, outcome);
}

int runSkarmo(const RunSetup& setup) {
    Run run;
    run.setup = setup;
    return runSkarmo(run);
}

int runSkarmo(Run& run) {
    platform::startUp();
    run.game.palette = run.setup.highContrast ? game::Palette::HighContrast : game::Palette::Game;
    run.seed = run.setup.seed.value_or(platform::seedFromClock(platform::clockSeconds()));
    run.game.random.reseed(run.seed);
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return 1;
    }
    platform::setCaption(kCaption);
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    run.game.asciiMode = screens::showTitleAndHelp(run.game.palette);
    game::initDirections(run.game);
    while (playOneGame(run)) {
    }
    return 0;
}

}  // namespace skarmo::app
