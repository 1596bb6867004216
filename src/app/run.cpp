#include "app/run.h"

#include <string>

#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "game/turn.h"
#include "game/turn_loop.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/text.h"
#include "screens/pictures.h"
#include "screens/title_screen.h"

namespace skarmo::app {
namespace {

constexpr const char* kCaption = "Skarmo v" SKARMO_VERSION;

// Waits for Y or N in either case; every other key is ignored.
bool askToPlayAgain() {
    platform::printLine("");
    platform::printLine("Do you want to play again? [Y/N]");
    for (;;) {
        const std::string answer = platform::upperCase(platform::pollKey());
        if (answer == "Y") {
            return true;
        }
        if (answer == "N") {
            return false;
        }
        // Without this the question would hold a whole core for as long as it waits.
        if (answer.empty()) {
            platform::pause(1);
        }
    }
}

}  // namespace

bool endGame(game::TurnOutcome outcome) {
    const bool finished =
        outcome == game::TurnOutcome::Defeat || outcome == game::TurnOutcome::Victory;
    if (outcome == game::TurnOutcome::Defeat) {
        screens::showPicture(screens::defeatPicture);
    } else if (outcome == game::TurnOutcome::Victory) {
        screens::showPicture(screens::victoryPicture);
    }
    platform::clearScreen();
    if (finished) {
        game::recordHighScore();
        game::showHighScores();
    }
    platform::clearScreen();
    return askToPlayAgain();
}

bool playOneGame() {
    game::beginGame();
    game::drawBoard();
    return endGame(game::runTurnLoop());
}

int runSkarmo(int argc, char** argv) {
    platform::startUp(argc, argv);
    platform::seedRandom(platform::seedFromClock(platform::clockSeconds()));
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return 1;
    }
    platform::setCaption(kCaption);
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    screens::showTitleAndHelp();
    game::initDirections();
    while (playOneGame()) {
    }
    return 0;
}

}  // namespace skarmo::app
