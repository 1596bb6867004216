#include "game/turn_loop.h"

#include <optional>
#include <string>

#include "game/board_view.h"
#include "game/key_table.h"
#include "platform/platform.h"

namespace skarmo::game {
namespace {

// What one key does to the game: how it ended, or nothing while it goes on.
std::optional<TurnOutcome> playKey(const std::string& key, const TurnObserver& observer,
                                   const KeyObserver& otherKeys) {
    const KeyCommand command = commandForKey(key);
    if (command.action == KeyAction::None) {
        if (otherKeys) {
            otherKeys(key);
        }
        return std::nullopt;
    }
    const TurnOutcome outcome = playCommand(command);
    // A defeat leaves the board as the turn before it was drawn: its picture follows.
    if (command.action != KeyAction::EndGame && outcome != TurnOutcome::Defeat) {
        drawBoard();
    }
    if (observer) {
        observer({command, outcome});
    }
    if (command.action == KeyAction::EndGame || outcome != TurnOutcome::Continue) {
        return outcome;
    }
    return std::nullopt;
}

}  // namespace

TurnOutcome runTurnLoop(const TurnObserver& observer, const KeyObserver& otherKeys) {
    std::optional<TurnOutcome> end;
    while (!end) {
        const std::string key = platform::pollKeyOrIdle();
        if (!key.empty()) {
            end = playKey(key, observer, otherKeys);
        }
    }
    return *end;
}

}  // namespace skarmo::game
