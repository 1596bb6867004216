#include "game/board.h"

#include <cmath>

#include "game/step_distance.h"

namespace skarmo::game {

namespace {

// A rectangle of cells, bounds included.
struct Area {
    std::int32_t firstColumn;
    std::int32_t lastColumn;
    std::int32_t firstRow;
    std::int32_t lastRow;
};

// Everything a new level lays out keeps off the board's outer columns and rows.
constexpr Area kPlacementArea{2, 78, 2, 56};
constexpr Area kWholeBoard{1, Board::kColumns, 1, Board::kRows};

// Larger than any distance on the board: the first candidate step always replaces it.
constexpr std::int32_t kNoCandidateYet = 1000;

constexpr std::int32_t kLastLevel = 100;
constexpr std::int32_t kVictoryBonus = 100;
constexpr std::int32_t kDebrisAttempts = 10;

CellKind cellAt(const Game& game, const GridPoint& cell) {
    return game.board.at(cell.getX(), cell.getY());
}

void setCell(Game& game, const GridPoint& cell, CellKind kind) {
    game.board.set(cell.getX(), cell.getY(), kind);
}

GridPoint drawCell(Game& game, const Area& area) {
    // Two statements, so that x is drawn before y.
    const std::int32_t x = randomInt(game, area.firstColumn, area.lastColumn);
    const std::int32_t y = randomInt(game, area.firstRow, area.lastRow);
    return GridPoint(x, y);
}

GridPoint drawEmptyCell(Game& game, const Area& area) {
    GridPoint cell = drawCell(game, area);
    while (cellAt(game, cell) != CellKind::Empty) {
        cell = drawCell(game, area);
    }
    return cell;
}

void putPlayer(Game& game, const GridPoint& cell) {
    setCell(game, game.playerPos, CellKind::Empty);
    game.playerPos = cell;
    setCell(game, game.playerPos, CellKind::Player);
}

}  // namespace

bool playerMayEnter(const GridPoint& cell) {
    return cell.getX() >= 1 && cell.getX() <= Board::kColumns && cell.getY() >= 1 &&
           cell.getY() <= kPlayerLastRow;
}

// Every row, so that a player teleported onto rows 57 and 58 is still chased.
bool robotMayEnter(const GridPoint& cell) {
    return cell.getX() >= 1 && cell.getX() <= kRobotLastColumn && cell.getY() >= 1 &&
           cell.getY() <= Board::kRows;
}

std::int32_t randomInt(Game& game, std::int32_t low, std::int32_t high) {
    const double span = static_cast<double>(high) - low + 1.0;
    return static_cast<std::int32_t>(std::floor(game.random.real() * span + low));
}

void initDirections(Game& game) {
    game.directions = {GridPoint(0, -1), GridPoint(1, -1), GridPoint(1, 0),  GridPoint(1, 1),
                       GridPoint(0, 1),  GridPoint(-1, 1), GridPoint(-1, 0), GridPoint(-1, -1)};
}

TurnOutcome newLevel(Game& game) {
    game.level += 1;
    if (game.level > kLastLevel) {
        game.score += kVictoryBonus;
        return TurnOutcome::Victory;
    }
    game.robotCount += 1;
    game.board.fill(CellKind::Empty);

    game.playerPos = drawCell(game, kPlacementArea);
    setCell(game, game.playerPos, CellKind::Player);

    setCell(game, drawEmptyCell(game, kPlacementArea), CellKind::Exit);

    // An attempt that hits an occupied cell is dropped, so a level has at most this many.
    for (std::int32_t attempt = 0; attempt < kDebrisAttempts; ++attempt) {
        const GridPoint cell = drawCell(game, kPlacementArea);
        if (cellAt(game, cell) == CellKind::Empty) {
            setCell(game, cell, CellKind::Debris);
        }
    }

    game.roster.recreate(game.robotCount);
    for (std::int32_t i = 1; i <= game.robotCount; ++i) {
        const GridPoint cell = drawEmptyCell(game, kPlacementArea);
        Actor& robot = game.roster.at(i);
        robot.moveTo(cell);
        robot.setKind(CellKind::Robot);
        setCell(game, cell, CellKind::Robot);
    }
    return TurnOutcome::Continue;
}

TurnOutcome movePlayer(Game& game, const GridPoint& target) {
    if (!playerMayEnter(target)) {
        return TurnOutcome::Continue;
    }
    switch (cellAt(game, target)) {
        case CellKind::Debris:
            return TurnOutcome::Continue;
        case CellKind::Robot:
            return TurnOutcome::Defeat;
        case CellKind::Exit:
            return TurnOutcome::LevelDone;
        case CellKind::Empty:
        case CellKind::Player:
            break;
    }
    putPlayer(game, target);
    return TurnOutcome::Continue;
}

void teleportPlayer(Game& game) {
    putPlayer(game, drawEmptyCell(game, kWholeBoard));
}

TurnOutcome robotTurn(Game& game) {
    const std::int32_t n = game.robotCount;
    TurnOutcome outcome = TurnOutcome::Continue;
    for (std::int32_t i = 1; i <= n; ++i) {
        Actor& robot = game.roster.at(i);
        if (robot.getKind() != CellKind::Robot) {
            continue;
        }
        outcome = stepRobot(game, robot, game.playerPos);
        if (outcome == TurnOutcome::Defeat) {
            break;
        }
    }
    return outcome;
}

TurnOutcome stepRobot(Game& game, Actor& robot, const GridPoint& player) {
    if (robot.getKind() != CellKind::Robot) {
        return TurnOutcome::Continue;
    }
    const GridPoint here(robot.getX(), robot.getY());

    // What the cells hold plays no part in the choice; only a strictly nearer cell replaces
    // the one found so far, so ties go to the earlier direction.
    GridPoint best = here;
    std::int32_t bestDistance = kNoCandidateYet;
    for (const GridPoint& step : game.directions) {
        const GridPoint candidate = here + step;
        if (!robotMayEnter(candidate)) {
            continue;
        }
        const std::int32_t d = stepDistance(candidate, player);
        // Chosen without a branch: which candidate is nearer is hard to foresee.
        const bool nearer = d < bestDistance;
        best = nearer ? candidate : best;
        bestDistance = nearer ? d : bestDistance;
    }

    switch (cellAt(game, best)) {
        case CellKind::Exit:
            return TurnOutcome::Continue;
        case CellKind::Robot:
        case CellKind::Debris:
            robot.setKind(CellKind::Debris);
            setCell(game, here, CellKind::Debris);
            game.score += 1;
            return TurnOutcome::Continue;
        case CellKind::Player:
            return TurnOutcome::Defeat;
        case CellKind::Empty:
            setCell(game, here, CellKind::Empty);
            robot.moveTo(best);
            setCell(game, best, CellKind::Robot);
            return TurnOutcome::Continue;
    }
    return TurnOutcome::Continue;
}

}  // namespace skarmo::game
