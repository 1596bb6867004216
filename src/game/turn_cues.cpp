#include "game/turn_cues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "game/board.h"

namespace skarmo::game {
namespace {

using platform::Cue;
using platform::CueKind;

std::int32_t stepsTo(const GridPoint& cell) {
    return std::max(std::abs(cell.getX() - playerPos.getX()),
                    std::abs(cell.getY() - playerPos.getY()));
}

Cue cueAt(CueKind kind, const GridPoint& cell) {
    return {kind, panTowards(playerPos, cell), stepsTo(cell)};
}

// The nearest of the cells that `wanted` takes among the roster's robots.
template <typename Wanted>
std::optional<GridPoint> nearestRobot(Wanted wanted) {
    std::optional<GridPoint> nearest;
    for (std::int32_t i = 1; i <= roster.size(); ++i) {
        const Actor& robot = roster.at(i);
        const GridPoint cell(robot.getX(), robot.getY());
        if (wanted(i, robot) && (!nearest || stepsTo(cell) < stepsTo(*nearest))) {
            nearest = cell;
        }
    }
    return nearest;
}

bool isLive(const Actor& robot) {
    return robot.getKind() == CellKind::Robot;
}

// Placed at the nearest live robot; with none left, in the middle and as far as a cue goes.
Cue cueAtNearestRobot(CueKind kind) {
    const std::optional<GridPoint> robot =
        nearestRobot([](std::int32_t, const Actor& actor) { return isLive(actor); });
    return robot ? cueAt(kind, *robot) : Cue{kind, 0, Board::kColumns};
}

// A robot next to the player takes the player's cell with its next step, unless the player
// stands in the last column, which robots never enter. Placed between them where there are
// several.
std::optional<Cue> dangerCue() {
    if (playerPos.getX() >= Board::kColumns) {
        return std::nullopt;
    }
    double pan = 0;
    int count = 0;
    for (std::int32_t i = 1; i <= roster.size(); ++i) {
        const Actor& robot = roster.at(i);
        const GridPoint cell(robot.getX(), robot.getY());
        if (isLive(robot) && stepsTo(cell) == 1) {
            pan += panTowards(playerPos, cell);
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
    level_ = level;
    player_ = playerPos;
    live_.assign(static_cast<std::size_t>(roster.size()), false);
    for (std::int32_t i = 1; i <= roster.size(); ++i) {
        live_[static_cast<std::size_t>(i - 1)] = isLive(roster.at(i));
    }
}

std::vector<Cue> TurnCues::next(const Turn& turn) {
    std::vector<Cue> cues;
    if (turn.outcome == TurnOutcome::Defeat) {
        cues.push_back({CueKind::Capture, cueAtNearestRobot(CueKind::Capture).pan, 1});
    } else if (turn.outcome == TurnOutcome::Victory || level != level_) {
        cues.push_back({CueKind::Exit, 0, 1});
    } else if (turn.command.action == KeyAction::Step ||
               turn.command.action == KeyAction::Teleport) {
        if (const std::optional<Cue> danger = dangerCue()) {
            cues.push_back(*danger);
        }
        if (turn.command.action == KeyAction::Teleport) {
            cues.push_back(cueAtNearestRobot(CueKind::Teleport));
        } else if (playerPos.getX() == player_.getX() && playerPos.getY() == player_.getY()) {
            const GridPoint& way = directions[static_cast<std::size_t>(turn.command.direction)];
            cues.push_back({CueKind::Block, panTowards({0, 0}, way), 1});
        } else {
            cues.push_back(cueAtNearestRobot(CueKind::Step));
        }
        const std::optional<GridPoint> wreck = nearestRobot([&](std::int32_t i, const Actor& r) {
            return !isLive(r) && live_[static_cast<std::size_t>(i - 1)];
        });
        if (wreck) {
            cues.push_back(cueAt(CueKind::Debris, *wreck));
        }
    }
    remember();
    return cues;
}

}  // namespace skarmo::game
