#include "game/turn_loop.h"

#include <optional>
#include <string>

#include "game/board.h"
#include "game/board_view.h"
#include "game/key_table.h"
#include "game/turn_words.h"
#include "platform/platform.h"

namespace skarmo::game {
namespace {

// The rest of a turn after the player's move: a new level on the exit, otherwise the robots'
// turn. Returns Defeat, Victory, or Continue while the game goes on.
TurnOutcome finishTurn(TurnOutcome playerMove) {
    switch (playerMove) {
        case TurnOutcome::LevelDone: {
            score += 10;
            const TurnOutcome next = newLevel();
            drawBoard();
            return next;
        }
        // The player stepped onto a robot; a step itself never wins.
        case TurnOutcome::Defeat:
        case TurnOutcome::Victory:
            return playerMove;
        case TurnOutcome::Continue:
            if (robotTurn() == TurnOutcome::Defeat) {
                return TurnOutcome::Defeat;
            }
            drawBoard();
            return TurnOutcome::Continue;
    }
    return playerMove;
}

// What one key does to the game: how it ended, or nothing while it goes on.
std::optional<TurnOutcome> playKey(const std::string& key) {
    const KeyCommand command = commandForKey(key);
    TurnOutcome outcome = TurnOutcome::Continue;
    switch (command.action) {
        case KeyAction::EndGame:
            return TurnOutcome::Continue;
        case KeyAction::Step:
            outcome = finishTurn(movePlayer(playerPos + directions[command.direction]));
            break;
        case KeyAction::Teleport:
            teleportPlayer();
            outcome = finishTurn(TurnOutcome::Continue);
            break;
        case KeyAction::None:
            return std::nullopt;
    }
    if (outcome == TurnOutcome::Continue) {
        return std::nullopt;
    }
    return outcome;
}

}  // namespace

TurnOutcome runTurnLoop() {
    std::optional<TurnOutcome> end;
    while (!end) {
        const std::string key = platform::pollKey();
        if (!key.empty()) {
            end = playKey(key);
            sayAfterKey(key, end);
        }
        platform::pause(1);
    }
    return *end;
}

}  // namespace skarmo::game
