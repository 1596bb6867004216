#include "app/contest.h"

#include "game/board.h"
#include "game/board_view.h"
#include "game/game.h"
#include "game/remote_turn_loop.h"
#include "game/seen_board.h"
#include "game/turn_words.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screens/pictures.h"
#include "screens/title_screen.h"

namespace skarmo::app {
namespace {

constexpr const char* kCaption = "Skarmo v" SKARMO_VERSION " contest";

// The last screen of the contest's game: its lines, said as printed, until a key.
void showLines(std::initializer_list<std::string> lines) {
    platform::clearScreen();
    platform::tellScreen(platform::Screen::Question);
    for (const std::string& line : lines) {
        platform::printLine(line);
    }
    platform::printLine("");
    platform::printLine("Press any key.");
    // Whatever was pressed before this screen is no answer to it.
    while (!platform::pollKey().empty()) {
    }
    platform::waitForKey();
    platform::pollKey();
}

}  // namespace

ContestEnd playContest(platform::RemoteGame& remote, bool highContrast) {
    platform::startUp();
    game::Game game;
    game.palette = highContrast ? game::Palette::HighContrast : game::Palette::Game;
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return {1, {}};
    }
    platform::setCaption(kCaption);
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    game.asciiMode = screens::showTitleAndHelp(game.palette);
    game::initDirections(game);
    platform::clearScreen();
    const platform::SeenAnswer first = game::sendUntilAnswered(
        game, [&] { return remote.start(); }, 0);
    if (first.fate == platform::SeenFate::Refused) {
        showLines({"The contest's server refused the game:", first.line});
        return {1, first.line};
    }
    game::laySeen(game, first.state);
    game::drawBoard(game);
    game::TurnWords words(game);
    words.sayLevelStart();
    const game::RemoteEnd end = game::runRemoteTurnLoop(
        game, remote, first.state.turn, [&](const game::Turn& turn) { words.sayTurn(turn); },
        [&](std::string_view key) { words.sayReading(key); });
    if (!end.refusal.empty()) {
        showLines({"The contest's server refused the turn:", end.refusal});
        return {1, end.refusal};
    }
    if (end.outcome != game::TurnOutcome::Continue) {
        platform::tellScreen(platform::Screen::Picture);
        screens::showPicture(end.outcome == game::TurnOutcome::Defeat ? screens::defeatPicture
                                                                      : screens::victoryPicture);
    }
    showLines({"Your game of the contest of the day has ended: score " +
                   platform::toDecimal(game.score) + ", level " + platform::toDecimal(game.level) +
                   ".",
               "It stands on the contest's table; the day's tapes and its seed are shown",
               "after the contest closes."});
    return {0, {}};
}

}  // namespace skarmo::app
