#include "game/turn.h"

#include "game/board.h"

namespace skarmo::game {
namespace {

// The first level adds one robot to these.
constexpr std::int32_t kRobotsBeforeTheFirstLevel = 9;

TurnOutcome finishTurn(Game& game, TurnOutcome playerMove) {
    switch (playerMove) {
        case TurnOutcome::LevelDone:
            game.score += 10;
            return newLevel(game);
        // The player stepped onto a robot; a step itself never wins.
        case TurnOutcome::Defeat:
        case TurnOutcome::Victory:
            return playerMove;
        case TurnOutcome::Continue:
            return robotTurn(game);
    }
    return playerMove;
}

}  // namespace

void beginGame(Game& game) {
    game.level = 0;
    game.score = 0;
    game.robotCount = kRobotsBeforeTheFirstLevel;
    newLevel(game);
}

TurnOutcome playCommand(Game& game, const KeyCommand& command) {
    switch (command.action) {
        case KeyAction::Step:
            return finishTurn(
                game, movePlayer(game, game.playerPos + game.directions[command.direction]));
        case KeyAction::Teleport:
            teleportPlayer(game);
            return finishTurn(game, TurnOutcome::Continue);
        case KeyAction::EndGame:
        case KeyAction::None:
            break;
    }
    return TurnOutcome::Continue;
}

}  // namespace skarmo::game
