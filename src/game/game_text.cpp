#include "game/game_text.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/tape.h"

namespace skarmo::game {
namespace {

constexpr std::string_view kHeading = "skarmo game 1";
constexpr char kLastKind = static_cast<char>('0' + static_cast<int>(CellKind::Player));

// The words of a line, split at single blanks.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t blank = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '+' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<CellKind> kindOf(std::string_view text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > kLastKind) {
        return std::nullopt;
    }
    return static_cast<CellKind>(text[0] - '0');
}

std::string pointText(const GridPoint& point) {
    std::string text = std::to_string(point.getX());
    text += ',';
    text += std::to_string(point.getY());
    return text;
}

std::optional<GridPoint> pointOf(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto x = numberOf<std::int32_t>(text.substr(0, comma));
    const auto y = numberOf<std::int32_t>(text.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return GridPoint(*x, *y);
}

// The line's words after `key`, exactly `count` of them; nothing for any other line.
std::optional<std::vector<std::string_view>> fields(std::string_view line, std::string_view key,
                                                    std::size_t count) {
    std::vector<std::string_view> words = wordsOf(line);
    if (words.size() != count + 1 || words[0] != key) {
        return std::nullopt;
    }
    words.erase(words.begin());
    return words;
}

bool readCells(std::string_view line, Board& board) {
    const auto cells = fields(line, "board", 1);
    if (!cells || (*cells)[0].size() != std::size_t{Board::kColumns} * Board::kRows) {
        return false;
    }
    std::size_t at = 0;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            const std::optional<CellKind> kind = kindOf((*cells)[0].substr(at++, 1));
            if (!kind) {
                return false;
            }
            board.set(x, y, *kind);
        }
    }
    return true;
}

bool readRoster(std::string_view line, Roster& roster) {
    std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words[0] != "roster") {
        return false;
    }
    words.erase(words.begin());
    if (words.size() == 1 && words[0].empty()) {
        words.clear();
    }
    roster.recreate(static_cast<std::int32_t>(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::optional<CellKind> kind = kindOf(words[i].substr(0, 1));
        const std::optional<GridPoint> cell =
            words[i].size() > 2 && words[i][1] == ':' ? pointOf(words[i].substr(2)) : std::nullopt;
        if (!kind || !cell) {
            return false;
        }
        Actor& robot = roster.at(static_cast<std::int32_t>(i + 1));
        robot.setKind(*kind);
        robot.moveTo(*cell);
    }
    return true;
}

}  // namespace

std::string writeGame(const Game& game) {
    std::string text(kHeading);
    text += "\nrandom " + std::to_string(game.random.seed()) + " " +
            std::to_string(game.random.draws());
    text += "\ncounters " + std::to_string(game.level) + " " + std::to_string(game.score) + " " +
            std::to_string(game.robotCount);
    text += "\nplayer ";
    text += pointText(game.playerPos);
    text += "\nmode " + std::to_string(game.asciiMode) + " " +
            (game.palette == Palette::HighContrast ? "high-contrast" : "game");
    text += "\ndirections";
    for (const GridPoint& step : game.directions) {
        text += ' ';
        text += pointText(step);
    }
    text += "\nboard ";
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            text += static_cast<char>('0' + static_cast<int>(game.board.at(x, y)));
        }
    }
    text += "\nroster";
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        text += " ";
        text += static_cast<char>('0' + static_cast<int>(robot.getKind()));
        text += ':';
        text += pointText(GridPoint(robot.getX(), robot.getY()));
    }
    return text + "\n";
}

std::optional<Game> readGame(std::string_view text) {
    if (!text.ends_with('\n')) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 8 || lines[0] != kHeading) {
        return std::nullopt;
    }
    Game game;
    const auto random = fields(lines[1], "random", 2);
    const auto counters = fields(lines[2], "counters", 3);
    const auto player = fields(lines[3], "player", 1);
    const auto mode = fields(lines[4], "mode", 2);
    const auto directions = fields(lines[5], "directions", game.directions.size());
    if (!random || !counters || !player || !mode || !directions ||
        !readCells(lines[6], game.board) || !readRoster(lines[7], game.roster)) {
        return std::nullopt;
    }
    const auto seed = numberOf<std::uint64_t>((*random)[0]);
    const auto draws = numberOf<std::uint64_t>((*random)[1]);
    if (!seed || !draws || *draws > kMostDraws) {
        return std::nullopt;
    }
    game.random.reseed(*seed);
    game.random.skip(*draws);
    const auto level = numberOf<std::int32_t>((*counters)[0]);
    const auto score = numberOf<std::int32_t>((*counters)[1]);
    const auto robotCount = numberOf<std::int32_t>((*counters)[2]);
    if (!level || !score || !robotCount || *robotCount < 0 || *robotCount > game.roster.size()) {
        return std::nullopt;
    }
    game.level = *level;
    game.score = *score;
    game.robotCount = *robotCount;
    const auto playerPos = pointOf((*player)[0]);
    const auto asciiMode = numberOf<std::int32_t>((*mode)[0]);
    if (!playerPos || !asciiMode || ((*mode)[1] != "game" && (*mode)[1] != "high-contrast")) {
        return std::nullopt;
    }
    game.playerPos = *playerPos;
    game.asciiMode = *asciiMode;
    game.palette = (*mode)[1] == "game" ? Palette::Game : Palette::HighContrast;
    for (std::size_t i = 0; i < game.directions.size(); ++i) {
        const std::optional<GridPoint> step = pointOf((*directions)[i]);
        if (!step) {
            return std::nullopt;
        }
        game.directions[i] = *step;
    }
    return game;
}

}  // namespace skarmo::game
