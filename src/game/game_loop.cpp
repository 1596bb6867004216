/*
 * Runs the program from opening the window to the exit code: the titles once, then game after game
 * until the player declines. A game resets the shared level and score, builds a level and polls
 * keys. A key that takes a turn moves the player first, and dispatch then starts the next level,
 * ends the game or lets the robots answer. The final outcome travels back to endGame, which picks
 * the picture and decides whether the score is recorded.
 */
#include "game/game_loop.h"

#include <bit>
#include <cstdint>
#include <string>

#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "game/key_table.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/text.h"
#include "screens/pictures.h"
#include "screens/title_screen.h"

namespace skarmo::game {
namespace {

constexpr const char* kCaption = "Skarmo v0.1.3";

// Applies one turn's outcome; true when it ends the game.
bool dispatch(TurnOutcome& outcome) {
    switch (outcome) {
        case TurnOutcome::LevelDone:
            score += 10;
            // The reference carries newLevel's result back to the turn loop, so a Victory found
            // here is what endGame later sees. The robots get no turn on the fresh level before
            // the player has acted.
            outcome = newLevel();
            drawBoard();
            return outcome == TurnOutcome::Victory;
        // The player stepped onto a robot; a step itself never wins.
        case TurnOutcome::Defeat:
        case TurnOutcome::Victory:
            return true;
        case TurnOutcome::Continue:
            if (robotTurn() == TurnOutcome::Defeat) {
                outcome = TurnOutcome::Defeat;
                return true;
            }
            drawBoard();
            return false;
    }
    // Reached only by a value outside the enumerators; it ends the game.
    return true;
}

// Waits for Y or N in either case; every other key is ignored.
bool askToPlayAgain() {
    platform::printLine("");
    platform::printLine("Do you want to play again? [Y/N]");
    for (;;) {
        // The key that dismissed the high-score table is still queued, so a Y or N pressed there
        // answers this question at once.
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

TurnOutcome runTurnLoop() {
    TurnOutcome outcome = TurnOutcome::Continue;
    bool gameOver = false;
    while (!gameOver) {
        const std::string key = platform::pollKey();
        if (!key.empty()) {
            // Clears the result of the turn before, so that giving up returns Continue and shows
            // neither picture nor table.
            outcome = TurnOutcome::Continue;
            bool turnTaken = false;
            const KeyCommand command = commandForKey(key);
            switch (command.action) {
                case KeyAction::EndGame:
                    gameOver = true;
                    break;
                case KeyAction::Step: {
                    GridPoint target = playerPos + directions[command.direction];
                    outcome = movePlayer(target);
                    turnTaken = true;
                    break;
                }
                case KeyAction::Teleport:
                    teleportPlayer();
                    turnTaken = true;
                    break;
                case KeyAction::None:
                    break;
            }
            // Unbound keys leave turnTaken false, so the robots do not move for them. A teleport
            // keeps outcome at Continue and therefore always gives the robots their turn.
            if (turnTaken) {
                gameOver = dispatch(outcome);
            }
        }
        platform::pause(1);
    }
    return outcome;
}

bool endGame(TurnOutcome outcome) {
    const bool finished = outcome == TurnOutcome::Defeat || outcome == TurnOutcome::Victory;
    if (outcome == TurnOutcome::Defeat) {
        screens::showPicture(screens::defeatPicture);
    } else if (outcome == TurnOutcome::Victory) {
        screens::showPicture(screens::victoryPicture);
    }
    platform::clearScreen();
    if (finished) {
        recordHighScore();
        showHighScores();
    }
    platform::clearScreen();
    return askToPlayAgain();
}

bool playOneGame() {
    // Score and level must keep their final values until endGame has run, because recordHighScore
    // reads them from these globals.
    level = 0;
    score = 0;
    robotCount = 9;
    newLevel();
    drawBoard();
    return endGame(runTurnLoop());
}

int runSkarmo(int argc, char** argv) {
    platform::startUp(argc, argv);
    // Takes the clock value's bits as they are, without a numeric conversion; bit_cast compiles
    // only while that type is 64 bits wide.
    platform::seedRandom(std::bit_cast<std::uint64_t>(platform::clockSeconds()));
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return 1;
    }
    platform::setCaption(kCaption);
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    screens::showTitleAndHelp();
    // Must come before the first game, since a step reads its offset from directions.
    initDirections();
    while (playOneGame()) {
    }
    return 0;
}

}  // namespace skarmo::game
