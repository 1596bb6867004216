#include "game/turn_words.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/key_table.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::game {
namespace {

struct ReadingKey {
    std::string_view key;
    Reading reading;
};

constexpr std::array<ReadingKey, 10> kReadingKeys = {
    ReadingKey{"r", Reading::Repeat}, ReadingKey{"R", Reading::Repeat},
    ReadingKey{"n", Reading::Nearby}, ReadingKey{"N", Reading::Nearby},
    ReadingKey{"e", Reading::Exit},   ReadingKey{"E", Reading::Exit},
    ReadingKey{"l", Reading::Around}, ReadingKey{"L", Reading::Around},
    ReadingKey{"s", Reading::Status}, ReadingKey{"S", Reading::Status},
};

// The robots named after each turn, the closest first.
constexpr std::size_t kNearestNamed = 5;
// The player walks on rows 1..56 only.
constexpr std::int32_t kPlayerLastRow = 56;

std::string counted(std::size_t count, std::string_view thing) {
    std::string text = platform::toDecimal(static_cast<long long>(count));
    text += ' ';
    text += thing;
    if (count != 1) {
        text += 's';
    }
    return text;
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

// "north-east, 2 steps"
std::string wayTo(const Game& game, const GridPoint& cell) {
    std::string text(compassPoint(game.playerPos, cell));
    text += ", ";
    text += counted(static_cast<std::size_t>(stepsBetween(game.playerPos, cell)), "step");
    return text;
}

// "robot north, 1 step; robot west, 3 steps": up to `limit` robots within `maxSteps`.
std::string robotList(const Game& game, std::size_t limit, std::int32_t maxSteps) {
    std::vector<GridPoint> robots = liveRobots(game);
    std::stable_sort(robots.begin(), robots.end(), [&game](const GridPoint& a, const GridPoint& b) {
        return stepsBetween(game.playerPos, a) < stepsBetween(game.playerPos, b);
    });
    std::string text;
    std::size_t named = 0;
    for (const GridPoint& robot : robots) {
        if (named == limit || stepsBetween(game.playerPos, robot) > maxSteps) {
            break;
        }
        if (named++ > 0) {
            text += "; ";
        }
        text += "robot ";
        text += wayTo(game, robot);
    }
    return text;
}

std::string exitWords(const Game& game) {
    const std::optional<GridPoint> exit = exitCell(game);
    return exit ? "Exit " + wayTo(game, *exit) + "." : std::string("No exit.");
}

// A robot next to the player takes the player's cell with its next step, unless the player
// stands in the last column, which robots never enter.
std::string dangerWords(const Game& game) {
    if (game.playerPos.getX() >= Board::kColumns) {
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

// The robots, their count and the exit, after a turn or at the start of a level.
std::string surroundings(const Game& game) {
    std::string text;
    const std::string nearest = robotList(game, kNearestNamed, Board::kColumns);
    if (!nearest.empty()) {
        text += "Nearest: " + nearest + ". ";
    }
    const std::size_t left = liveRobots(game).size();
    text += left == 0 ? std::string("No robots left.") : counted(left, "robot") + " left.";
    text += ' ';
    text += exitWords(game);
    return text;
}

void append(std::string& text, std::string_view sentence) {
    if (sentence.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text += sentence;
}

void remember(const Game& game, TurnWords& memory, std::string words, platform::Urgency urgency) {
    memory.level = game.level;
    memory.score = game.score;
    memory.liveRobots = liveRobots(game).size();
    memory.player = game.playerPos;
    memory.words = std::move(words);
    memory.urgency = urgency;
}

void sayAndRemember(const Game& game, TurnWords& memory, std::string words,
                    platform::Urgency urgency) {
    platform::say(words, urgency);
    remember(game, memory, std::move(words), urgency);
}

// Danger first, assertively.
void sayWithDanger(const Game& game, TurnWords& memory, const std::string& words) {
    const std::string danger = dangerWords(game);
    std::string text = danger;
    append(text, words);
    sayAndRemember(game, memory, text,
                   danger.empty() ? platform::Urgency::Polite : platform::Urgency::Assertive);
}

std::string pointsWords(const Game& game, const TurnWords& memory) {
    const std::int32_t points = game.score - memory.score;
    if (points == 0) {
        return {};
    }
    return counted(static_cast<std::size_t>(points), "point") + ", score " +
           platform::toDecimal(game.score) + ".";
}

std::string turnWords(const Game& game, const TurnWords& memory, KeyAction action) {
    std::string text;
    if (game.level != memory.level) {
        append(text, "Exit reached.");
        append(text, pointsWords(game, memory));
        append(text, levelStartWords(game));
        return text;
    }
    if (action == KeyAction::Teleport) {
        append(text, "Teleported.");
    } else if (game.playerPos.getX() == memory.player.getX() &&
               game.playerPos.getY() == memory.player.getY()) {
        append(text, "Blocked.");
    }
    const std::size_t live = liveRobots(game).size();
    if (live < memory.liveRobots) {
        const std::size_t wrecked = memory.liveRobots - live;
        append(text, counted(wrecked, "robot") + " turned to debris.");
    }
    append(text, pointsWords(game, memory));
    append(text, surroundings(game));
    return text;
}

std::string aroundWords(const Game& game) {
    struct Neighbour {
        std::int32_t dx;
        std::int32_t dy;
        std::string_view name;
    };
    constexpr std::array<Neighbour, 8> kNeighbours = {{
        {0, -1, "north"},
        {1, -1, "north-east"},
        {1, 0, "east"},
        {1, 1, "south-east"},
        {0, 1, "south"},
        {-1, 1, "south-west"},
        {-1, 0, "west"},
        {-1, -1, "north-west"},
    }};
    std::string text = "Around:";
    for (const Neighbour& n : kNeighbours) {
        const std::int32_t x = game.playerPos.getX() + n.dx;
        const std::int32_t y = game.playerPos.getY() + n.dy;
        std::string_view what = "empty";
        switch (game.board.at(x, y)) {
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
                if (x < 1 || x > Board::kColumns || y < 1 || y > kPlayerLastRow) {
                    what = "wall";
                }
                break;
        }
        text += ' ';
        text += n.name;
        text += ' ';
        text += what;
        text += n.dx == -1 && n.dy == -1 ? "." : ",";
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

std::string_view compassPoint(const GridPoint& from, const GridPoint& to) {
    const std::int64_t dx = to.getX() - from.getX();
    const std::int64_t dy = to.getY() - from.getY();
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

std::int32_t stepsBetween(const GridPoint& a, const GridPoint& b) {
    return std::max(std::abs(a.getX() - b.getX()), std::abs(a.getY() - b.getY()));
}

std::string levelStartWords(const Game& game) {
    std::string text = "Level " + platform::toDecimal(game.level) + ". " +
                       counted(static_cast<std::size_t>(game.robotCount), "robot") + ".";
    append(text, surroundings(game));
    return text;
}

void sayLevelStart(const Game& game, TurnWords& memory) {
    memory = TurnWords{};
    sayWithDanger(game, memory, levelStartWords(game));
}

std::string readingWords(const Game& game, const TurnWords& memory, Reading reading) {
    switch (reading) {
        case Reading::Repeat:
            return memory.words;
        case Reading::Nearby: {
            const std::string list = robotList(game, liveRobots(game).size(), kNearbySteps);
            return list.empty() ? "No robots within 10 steps." : "Within 10 steps: " + list + ".";
        }
        case Reading::Exit:
            return exitWords(game);
        case Reading::Around:
            return aroundWords(game);
        case Reading::Status:
            return "Level " + platform::toDecimal(game.level) + ", score " +
                   platform::toDecimal(game.score) + ".";
        case Reading::None:
            break;
    }
    return {};
}

void sayAfterKey(const Game& game, TurnWords& memory, std::string_view key,
                 std::optional<TurnOutcome> end) {
    const KeyAction action = commandForKey(key).action;
    if (end == TurnOutcome::Defeat) {
        sayAndRemember(
            game, memory,
            "Caught by a robot. Game over, score " + platform::toDecimal(game.score) + ".",
            platform::Urgency::Assertive);
        return;
    }
    if (end == TurnOutcome::Victory) {
        sayAndRemember(game, memory,
                       "Last level done: you win! Score " + platform::toDecimal(game.score) + ".",
                       platform::Urgency::Polite);
        return;
    }
    if (action == KeyAction::Step || action == KeyAction::Teleport) {
        sayWithDanger(game, memory, turnWords(game, memory, action));
        return;
    }
    const Reading reading = readingForKey(key);
    if (reading == Reading::Repeat) {
        platform::say(memory.words, memory.urgency);
    } else if (reading != Reading::None) {
        sayAndRemember(game, memory, readingWords(game, memory, reading),
                       platform::Urgency::Polite);
    }
}

}  // namespace skarmo::game
