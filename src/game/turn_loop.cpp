#include "game/turn_loop.h"

#include <cstdint>
#include <optional>
#include <string>

#include "game/board.h"
#include "game/board_view.h"
#include "game/key_table.h"
#include "platform/platform.h"

namespace skarmo::game {
namespace {

// What one key does to the game: how it ended, or nothing while it goes on.
std::optional<TurnOutcome> playKey(Game& game, const std::string& key, const TurnObserver& observer,
                                   const KeyObserver& otherKeys) {
    const KeyCommand command = commandForKey(key);
    if (command.action == KeyAction::None) {
        if (otherKeys) {
            otherKeys(key);
        }
        return std::nullopt;
    }
    const TurnOutcome outcome = playCommand(game, command);
    // A defeat leaves the board as the turn before it was drawn: its picture follows.
    if (command.action != KeyAction::EndGame && outcome != TurnOutcome::Defeat) {
        drawBoard(game);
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

TurnOutcome runTurnLoop(Game& game, const TurnObserver& observer, const KeyObserver& otherKeys) {
    std::int32_t toldLevel = game.level;
    platform::tellScreen(platform::Screen::Board, toldLevel);
    std::optional<TurnOutcome> end;
    while (!end) {
        const std::string key = platform::pollKeyOrIdle();
        if (!key.empty()) {
            end = playKey(game, key, observer, otherKeys);
            if (!end && game.level != toldLevel) {
                toldLevel = game.level;
                platform::tellScreen(platform::Screen::Board, toldLevel);
            }
        }
    }
    return *end;
}

}  // namespace skarmo::game
