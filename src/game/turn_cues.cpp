#include "game/turn_cues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace skarmo::game {
namespace {

using platform::Cue;
using platform::CueKind;

std::int32_t stepsTo(const Game& game, const GridPoint& cell) {
    return std::max(std::abs(cell.getX() - game.playerPos.getX()),
                    std::abs(cell.getY() - game.playerPos.getY()));
}

Cue cueAt(const Game& game, CueKind kind, const GridPoint& cell) {
    return {kind, panTowards(game.playerPos, cell), stepsTo(game, cell)};
}

// The nearest of the cells that `wanted` takes among the roster's robots.
template <typename Wanted>
std::optional<GridPoint> nearestRobot(const Game& game, Wanted wanted) {
    std::optional<GridPoint> nearest;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        const GridPoint cell(robot.getX(), robot.getY());
        if (wanted(i, robot) && (!nearest || stepsTo(game, cell) < stepsTo(game, *nearest))) {
            nearest = cell;
        }
    }
    return nearest;
}

bool isLive(const Actor& robot) {
    return robot.getKind() == CellKind::Robot;
}

// Placed at the nearest live robot; with none left, in the middle and as far as a cue goes.
Cue cueAtNearestRobot(const Game& game, CueKind kind) {
    const std::optional<GridPoint> robot =
        nearestRobot(game, [](std::int32_t, const Actor& actor) { return isLive(actor); });
    return robot ? cueAt(game, kind, *robot) : Cue{kind, 0, Board::kColumns};
}

// A robot next to the player takes the player's cell with its next step, unless the player
// stands in the last column, which robots never enter. Placed between them where there are
// several.
std::optional<Cue> dangerCue(const Game& game) {
    if (game.playerPos.getX() >= Board::kColumns) {
        return std::nullopt;
    }
    double pan = 0;
    int count = 0;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        const GridPoint cell(robot.getX(), robot.getY());
        if (isLive(robot) && stepsTo(game, cell) == 1) {
            pan += panTowards(game.playerPos, cell);
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return Cue{CueKind::Danger, pan / count, 1};
}

}  // namespace

double panTowards(const GridPoint& from, const GridPoint& to) {
    const double dx = to.getX() - from.getX();
    const double dy = to.getY() - from.getY();
    return dx == 0 ? 0 : dx / std::hypot(dx, dy);
}

void TurnCues::remember() {
    const Game& game = game_;
    level_ = game.level;
    player_ = game.playerPos;
    live_.assign(static_cast<std::size_t>(game.roster.size()), false);
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        live_[static_cast<std::size_t>(i - 1)] = isLive(game.roster.at(i));
    }
}

std::vector<Cue> TurnCues::next(const Turn& turn) {
    const Game& game = game_;
    std::vector<Cue> cues;
    if (turn.outcome == TurnOutcome::Defeat) {
        cues.push_back({CueKind::Capture, cueAtNearestRobot(game, CueKind::Capture).pan, 1});
    } else if (turn.outcome == TurnOutcome::Victory || game.level != level_) {
        cues.push_back({CueKind::Exit, 0, 1});
    } else if (turn.command.action == KeyAction::Step ||
               turn.command.action == KeyAction::Teleport) {
        if (const std::optional<Cue> danger = dangerCue(game)) {
            cues.push_back(*danger);
        }
        if (turn.command.action == KeyAction::Teleport) {
            cues.push_back(cueAtNearestRobot(game, CueKind::Teleport));
        } else if (game.playerPos.getX() == player_.getX() &&
                   game.playerPos.getY() == player_.getY()) {
            const GridPoint& way =
                game.directions[static_cast<std::size_t>(turn.command.direction)];
            cues.push_back({CueKind::Block, panTowards({0, 0}, way), 1});
        } else {
            cues.push_back(cueAtNearestRobot(game, CueKind::Step));
        }
        const std::optional<GridPoint> wreck =
            nearestRobot(game, [&](std::int32_t i, const Actor& r) {
                return !isLive(r) && live_[static_cast<std::size_t>(i - 1)];
            });
        if (wreck) {
            cues.push_back(cueAt(game, CueKind::Debris, *wreck));
        }
    }
    remember();
    return cues;
}

}  // namespace skarmo::game
