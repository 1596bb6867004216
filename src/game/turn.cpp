#include "game/turn.h"

#include "game/board.h"

namespace skarmo::game {
namespace {

// The first level adds one robot to these.
constexpr std::int32_t kRobotsBeforeTheFirstLevel = 9;

TurnOutcome finishTurn(TurnOutcome playerMove) {
    switch (playerMove) {
        case TurnOutcome::LevelDone:
            score += 10;
            return newLevel();
        // The player stepped onto a robot; a step itself never wins.
        case TurnOutcome::Defeat:
        case TurnOutcome::Victory:
            return playerMove;
        case TurnOutcome::Continue:
            return robotTurn();
    }
    return playerMove;
}

}  // namespace

void beginGame() {
    level = 0;
    score = 0;
    robotCount = kRobotsBeforeTheFirstLevel;
    newLevel();
}

TurnOutcome playCommand(const KeyCommand& command) {
    switch (command.action) {
        case KeyAction::Step:
            return finishTurn(movePlayer(playerPos + directions[command.direction]));
        case KeyAction::Teleport:
            teleportPlayer();
            return finishTurn(TurnOutcome::Continue);
        case KeyAction::EndGame:
        case KeyAction::None:
            break;
    }
    return TurnOutcome::Continue;
}

}  // namespace skarmo::game
