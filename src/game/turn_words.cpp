#include "game/turn_words.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "game/board.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::game {
namespace {

struct ReadingKey {
    std::string_view key;
    Reading reading;
};

// The review cursor's keys stand as a diamond on the keyboard: i above, j and k beside, m below.
constexpr std::array<ReadingKey, 20> kReadingKeys = {
    ReadingKey{"r", Reading::Repeat},      ReadingKey{"R", Reading::Repeat},
    ReadingKey{"n", Reading::Nearby},      ReadingKey{"N", Reading::Nearby},
    ReadingKey{"e", Reading::Exit},        ReadingKey{"E", Reading::Exit},
    ReadingKey{"l", Reading::Around},      ReadingKey{"L", Reading::Around},
    ReadingKey{"s", Reading::Status},      ReadingKey{"S", Reading::Status},
    ReadingKey{"i", Reading::CursorNorth}, ReadingKey{"I", Reading::CursorNorth},
    ReadingKey{"m", Reading::CursorSouth}, ReadingKey{"M", Reading::CursorSouth},
    ReadingKey{"j", Reading::CursorWest},  ReadingKey{"J", Reading::CursorWest},
    ReadingKey{"k", Reading::CursorEast},  ReadingKey{"K", Reading::CursorEast},
    ReadingKey{"v", Reading::Verbosity},   ReadingKey{"V", Reading::Verbosity},
};

// The plural is a plain "s", so thing must be a noun that takes one: "1 robot", "0 robots".
std::string counted(std::size_t count, std::string_view thing) {
    std::string text = platform::toDecimal(static_cast<long long>(count));
    text += ' ';
    text += thing;
    if (count != 1) {
        text += 's';
    }
    return text;
}

// An empty sentence adds no space either, so callers can pass parts that have nothing to say.
void append(std::string& text, std::string_view sentence) {
    if (sentence.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text += sentence;
}

std::vector<GridPoint> liveRobots(const Game& game) {
    std::vector<GridPoint> cells;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        if (robot.getKind() == CellKind::Robot) {
            cells.emplace_back(robot.getX(), robot.getY());
        }
    }
    return cells;
}

// The closest first; robots as far from the player keep their roster order.
std::vector<GridPoint> robotsByDistance(const Game& game) {
    std::vector<GridPoint> robots = liveRobots(game);
    std::stable_sort(robots.begin(), robots.end(), [&game](const GridPoint& a, const GridPoint& b) {
        return stepsBetween(game.playerPos, a) < stepsBetween(game.playerPos, b);
    });
    return robots;
}

std::optional<GridPoint> exitCell(const Game& game) {
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Exit) {
                return GridPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// "robot 2 east, 1 north" near the player, "robot north-east, 5 steps" farther off.
std::string robotWords(const Game& game, const GridPoint& robot) {
    const std::int32_t steps = stepsBetween(game.playerPos, robot);
    if (steps <= kExactSteps) {
        return "robot " + offsetWords(game.playerPos, robot);
    }
    return "robot " + std::string(compassPoint(game.playerPos, robot)) + ", " +
           counted(static_cast<std::size_t>(steps), "step");
}

// "robot 1 north; robot west, 5 steps": every robot within kExactSteps, then up to `farther`
// more within kNearbySteps.
std::string robotList(const Game& game, std::size_t farther) {
    std::string text;
    std::size_t beyond = 0;
    for (const GridPoint& robot : robotsByDistance(game)) {
        const std::int32_t steps = stepsBetween(game.playerPos, robot);
        if (steps > kNearbySteps || (steps > kExactSteps && beyond++ == farther)) {
            break;
        }
        if (!text.empty()) {
            text += "; ";
        }
        text += robotWords(game, robot);
    }
    return text;
}

// The exit, one cell, is always told by its exact offset.
std::string exitWords(const Game& game) {
    const std::optional<GridPoint> exit = exitCell(game);
    return exit ? "Exit " + offsetWords(game.playerPos, *exit) + "." : std::string("No exit.");
}

// A robot next to the player takes the player's cell with its next step, unless robots may not
// enter that cell.
std::string dangerWords(const Game& game) {
    if (!robotMayEnter(game.playerPos)) {
        return {};
    }
    std::string text;
    for (const GridPoint& robot : liveRobots(game)) {
        if (stepsBetween(game.playerPos, robot) == 1) {
            text += text.empty() ? "Danger: robot " : ", robot ";
            text += compassPoint(game.playerPos, robot);
        }
    }
    return text.empty() ? text : text + ".";
}

// With a danger, the ways no step takes, so that the listener flees by one that it can.
std::string closedWays(const Game& game) {
    std::string text;
    for (std::size_t d = 0; d < game.directions.size(); ++d) {
        const GridPoint cell = game.playerPos + game.directions[d];
        if (!playerMayEnter(cell) || game.board.at(cell.getX(), cell.getY()) == CellKind::Debris) {
            text += text.empty() ? "No step " : ", ";
            text += compassPoint(GridPoint(0, 0), game.directions[d]);
        }
    }
    return text.empty() ? text : text + ".";
}

// Where a teleport left the player, when the place itself matters.
std::string landingWords(const Game& game) {
    if (game.playerPos.getY() > kPlayerLastRow + 1) {
        return "On row " + platform::toDecimal(game.playerPos.getY()) +
               ", which no step leaves: only a teleport.";
    }
    if (game.playerPos.getY() > kPlayerLastRow) {
        return "Below the rows you walk: only steps north leave.";
    }
    if (!robotMayEnter(game.playerPos)) {
        return "In the last column, which robots never enter.";
    }
    return {};
}

std::string_view directionName(const Game& game, std::int32_t direction) {
    return compassPoint(GridPoint(0, 0), game.directions[static_cast<std::size_t>(direction)]);
}

std::string aroundWords(const Game& game) {
    std::string text = "Around:";
    for (std::size_t d = 0; d < game.directions.size(); ++d) {
        const GridPoint cell = game.playerPos + game.directions[d];
        std::string_view what = "empty";
        switch (game.board.at(cell.getX(), cell.getY())) {
            case CellKind::Debris:
                what = "debris";
                break;
            case CellKind::Exit:
                what = "exit";
                break;
            case CellKind::Robot:
                what = "robot";
                break;
            case CellKind::Empty:
            case CellKind::Player:
                if (!playerMayEnter(cell)) {
                    what = "wall";
                }
                break;
        }
        text += ' ';
        text += directionName(game, static_cast<std::int32_t>(d));
        text += ' ';
        text += what;
        text += d + 1 == game.directions.size() ? "." : ",";
    }
    return text;
}

}  // namespace

Reading readingForKey(std::string_view key) {
    for (const ReadingKey& binding : kReadingKeys) {
        if (binding.key == key) {
            return binding.reading;
        }
    }
    return Reading::None;
}

std::string_view verbosityName(Verbosity verbosity) {
    return verbosity == Verbosity::Short ? "short" : "full";
}

// Picks one of eight directions by the larger difference and its ratio to the smaller. For dx 5,
// dy -2: (2 + 5)² = 49 is below 2 * 25 = 50, so "east"; for dx 2, dy -1: 9 is not below 8, so
// "north-east".
std::string_view compassPoint(const GridPoint& from, const GridPoint& to) {
    const std::int64_t dx = to.getX() - from.getX();
    const std::int64_t dy = to.getY() - from.getY();
    // Without this case, equal cells would fall through to "south-west".
    if (dx == 0 && dy == 0) {
        return "here";
    }
    const std::int64_t ax = std::abs(dx);
    const std::int64_t ay = std::abs(dy);
    // Within 22.5 degrees of an axis when the smaller difference is below tan(22.5°) =
    // sqrt(2) - 1 times the larger, that is when (small + large)² < 2 large², in whole numbers.
    const auto nearAxis = [](std::int64_t small, std::int64_t large) {
        return (small + large) * (small + large) < 2 * large * large;
    };
    if (ax >= ay && nearAxis(ay, ax)) {
        return dx > 0 ? "east" : "west";
    }
    if (ay > ax && nearAxis(ax, ay)) {
        return dy > 0 ? "south" : "north";
    }
    if (dy < 0) {
        return dx > 0 ? "north-east" : "north-west";
    }
    return dx > 0 ? "south-east" : "south-west";
}

// A diagonal step covers one column and one row at once, so the larger difference decides: from
// (3, 4) to (5, 9) takes 5 steps.
std::int32_t stepsBetween(const GridPoint& a, const GridPoint& b) {
    return std::max(std::abs(a.getX() - b.getX()), std::abs(a.getY() - b.getY()));
}

std::string offsetWords(const GridPoint& from, const GridPoint& to) {
    const std::int32_t dx = to.getX() - from.getX();
    const std::int32_t dy = to.getY() - from.getY();
    std::string text;
    if (dx != 0) {
        text = platform::toDecimal(std::abs(dx)) + (dx > 0 ? " east" : " west");
    }
    if (dy != 0) {
        text += text.empty() ? "" : ", ";
        text += platform::toDecimal(std::abs(dy)) + (dy > 0 ? " south" : " north");
    }
    return text.empty() ? "here" : text;
}

TurnWords::TurnWords(const Game& game)
    : game_(&game),
      verbosity_(platform::keptSetting(kVerbositySetting) == verbosityName(Verbosity::Short)
                     ? Verbosity::Short
                     : Verbosity::Full) {}

Words TurnWords::remembered(Words words) {
    level_ = game_->level;
    score_ = game_->score;
    liveRobots_ = liveRobots(*game_).size();
    player_ = game_->playerPos;
    cursor_ = GridPoint();
    last_ = words;
    return words;
}

// With none within kNearbySteps, the nearest alone, so that the listener knows the way of the
// chase.
std::string TurnWords::robotsNamed() const {
    std::string named =
        robotList(*game_, verbosity_ == Verbosity::Short ? 1 : liveRobots(*game_).size());
    if (named.empty()) {
        const std::vector<GridPoint> robots = robotsByDistance(*game_);
        if (robots.empty()) {
            return {};
        }
        named = robotWords(*game_, robots.front());
    }
    return "Nearest: " + named + ".";
}

std::string TurnWords::surroundings() const {
    std::string text = robotsNamed();
    const std::size_t left = liveRobots(*game_).size();
    append(text, left == 0 ? std::string("No robots left.") : counted(left, "robot") + " left.");
    append(text, exitWords(*game_));
    return text;
}

Words TurnWords::levelStart() {
    const std::string danger = dangerWords(*game_);
    std::string text = danger;
    if (!danger.empty()) {
        append(text, closedWays(*game_));
    }
    append(text, "Level " + platform::toDecimal(game_->level) + ". " +
                     counted(static_cast<std::size_t>(game_->robotCount), "robot") + ".");
    append(text, surroundings());
    return remembered(
        {text, danger.empty() ? platform::Urgency::Polite : platform::Urgency::Assertive});
}

std::string TurnWords::turnText(const Turn& turn) {
    std::string text;
    const std::int32_t points = game_->score - score_;
    const std::string pointsWords = points == 0
                                        ? std::string()
                                        : counted(static_cast<std::size_t>(points), "point") +
                                              ", score " + platform::toDecimal(game_->score) + ".";
    if (turn.command.action == KeyAction::Teleport) {
        append(text, "Teleported.");
        append(text, landingWords(*game_));
    } else if (game_->playerPos.getX() == player_.getX() &&
               game_->playerPos.getY() == player_.getY()) {
        // Debris stays put for the rest of the level, so the target still holds what blocked it.
        const GridPoint target =
            player_ + game_->directions[static_cast<std::size_t>(turn.command.direction)];
        append(text,
               playerMayEnter(target) ? "Blocked by debris " : "Blocked by the board's edge ");
        text += directionName(*game_, turn.command.direction);
        text += '.';
    }
    const std::size_t live = liveRobots(*game_).size();
    if (live < liveRobots_) {
        append(text, counted(liveRobots_ - live, "robot") + " turned to debris.");
    }
    append(text, pointsWords);
    return text;
}

Words TurnWords::afterTurn(const Turn& turn) {
    if (turn.outcome == TurnOutcome::Defeat) {
        return remembered(
            {"Caught by a robot. Game over, score " + platform::toDecimal(game_->score) + ".",
             platform::Urgency::Assertive});
    }
    if (turn.outcome == TurnOutcome::Victory) {
        return remembered(
            {"Last level done: you win! Score " + platform::toDecimal(game_->score) + ".",
             platform::Urgency::Polite});
    }
    if (turn.command.action != KeyAction::Step && turn.command.action != KeyAction::Teleport) {
        return last_;
    }
    if (game_->level != level_) {
        // What the turn did comes before the new level's danger.
        std::string text = "Exit reached. " +
                           counted(static_cast<std::size_t>(game_->score - score_), "point") +
                           ", score " + platform::toDecimal(game_->score) + ".";
        Words start = levelStart();
        append(text, start.text);
        return remembered({text, start.urgency});
    }
    const std::string danger = dangerWords(*game_);
    std::string text = danger;
    if (!danger.empty()) {
        append(text, closedWays(*game_));
    }
    append(text, turnText(turn));
    append(text, surroundings());
    return remembered(
        {text, danger.empty() ? platform::Urgency::Polite : platform::Urgency::Assertive});
}

std::string TurnWords::cursorWords(const GridPoint& step) {
    const GridPoint cell = game_->playerPos + cursor_ + step;
    if (!Board::contains(cell.getX(), cell.getY())) {
        return "The board's edge.";
    }
    cursor_ += step;
    if (cursor_.getX() == 0 && cursor_.getY() == 0) {
        return "You.";
    }
    std::string what;
    switch (game_->board.at(cell.getX(), cell.getY())) {
        case CellKind::Debris:
            what = "Debris";
            break;
        case CellKind::Exit:
            what = "Exit";
            break;
        case CellKind::Robot:
            what = "Robot";
            break;
        case CellKind::Empty:
        case CellKind::Player:
            what = playerMayEnter(cell) ? "Empty" : "Empty, off the rows you walk";
            break;
    }
    return what + ", " + offsetWords(game_->playerPos, cell) + ".";
}

Words TurnWords::reading(Reading reading) {
    switch (reading) {
        case Reading::Repeat:
            return last_;
        case Reading::Nearby: {
            const std::string list = robotList(*game_, liveRobots(*game_).size());
            return {list.empty() ? "No robots within 10 steps." : "Within 10 steps: " + list + "."};
        }
        case Reading::Exit:
            return {exitWords(*game_)};
        case Reading::Around:
            return {aroundWords(*game_)};
        case Reading::Status:
            return {"Level " + platform::toDecimal(game_->level) + ", score " +
                    platform::toDecimal(game_->score) + "."};
        case Reading::CursorNorth:
            return {cursorWords(GridPoint(0, -1))};
        case Reading::CursorSouth:
            return {cursorWords(GridPoint(0, 1))};
        case Reading::CursorWest:
            return {cursorWords(GridPoint(-1, 0))};
        case Reading::CursorEast:
            return {cursorWords(GridPoint(1, 0))};
        case Reading::Verbosity:
            verbosity_ = verbosity_ == Verbosity::Full ? Verbosity::Short : Verbosity::Full;
            platform::keepSetting(kVerbositySetting, verbosityName(verbosity_));
            return {verbosity_ == Verbosity::Full
                        ? "Full words: every robot within 10 steps."
                        : "Short words: the robots within 3 steps and the nearest beyond."};
        case Reading::None:
            break;
    }
    return {};
}

void TurnWords::sayLevelStart() {
    const Words words = levelStart();
    platform::say(words.text, words.urgency);
}

void TurnWords::sayTurn(const Turn& turn) {
    const Words words = afterTurn(turn);
    if (turn.command.action == KeyAction::EndGame) {
        return;
    }
    // A game's end is said whole, whatever key comes next.
    if (turn.outcome == TurnOutcome::Defeat || turn.outcome == TurnOutcome::Victory) {
        platform::sayAndHold(words.text, words.urgency);
    } else {
        platform::say(words.text, words.urgency);
    }
}

bool TurnWords::sayReading(std::string_view key) {
    const Reading which = readingForKey(key);
    if (which == Reading::None) {
        return false;
    }
    const Words words = reading(which);
    platform::say(words.text, words.urgency);
    return true;
}

}  // namespace skarmo::game
