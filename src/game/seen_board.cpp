#include "game/seen_board.h"

#include <vector>

namespace skarmo::game {
namespace {

CellKind kindOf(platform::SeenKind kind) {
    switch (kind) {
        case platform::SeenKind::Player:
            return CellKind::Player;
        case platform::SeenKind::Robot:
            return CellKind::Robot;
        case platform::SeenKind::Exit:
            return CellKind::Exit;
        case platform::SeenKind::Debris:
            break;
    }
    return CellKind::Debris;
}

}  // namespace

void laySeen(Game& game, const platform::SeenState& seen) {
    game.board.fill(CellKind::Empty);
    std::vector<GridPoint> robots;
    bool playerLaid = false;
    for (const platform::SeenCell& cell : seen.cells) {
        if (!Board::contains(cell.x, cell.y)) {
            continue;
        }
        const CellKind kind = kindOf(cell.kind);
        if (kind == CellKind::Player) {
            if (playerLaid) {
                continue;
            }
            playerLaid = true;
            game.playerPos = GridPoint(cell.x, cell.y);
        } else if (kind == CellKind::Robot) {
            robots.emplace_back(cell.x, cell.y);
        }
        game.board.set(cell.x, cell.y, kind);
    }
    game.roster.recreate(static_cast<std::int32_t>(robots.size()));
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        game.roster.at(i).setKind(CellKind::Robot);
        game.roster.at(i).moveTo(robots[static_cast<std::size_t>(i - 1)]);
    }
    if (seen.level != game.level) {
        game.robotCount = game.roster.size();
    }
    game.level = seen.level;
    game.score = seen.score;
}

TurnOutcome outcomeOfSeen(platform::SeenOutcome outcome) {
    switch (outcome) {
        case platform::SeenOutcome::Defeat:
            return TurnOutcome::Defeat;
        case platform::SeenOutcome::Victory:
            return TurnOutcome::Victory;
        case platform::SeenOutcome::Playing:
        case platform::SeenOutcome::GivenUp:
            break;
    }
    return TurnOutcome::Continue;
}

}  // namespace skarmo::game
