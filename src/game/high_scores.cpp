#include "game/high_scores.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "game/table_save_words.h"
#include "platform/files/table_turn.h"
#include "platform/platform.h"

namespace skarmo::game {
namespace {

constexpr int kHeadingColumn = 34;

// Rows a line takes printed from column 1 with its line end; a full last row adds an empty one.
long long rowsOf(std::string_view line) {
    return static_cast<long long>(line.size() / platform::kTextColumns) + 1;
}

// The lines printed below the heading: the entries, then why the last one was not saved.
template <typename Each>
void forEachShownLine(const HighScores& table, const Each& each) {
    for (int index = 0; index < table.lines.getCount(); ++index) {
        each(table.lines.itemText(index));
    }
    if (!table.notSaved.empty()) {
        each(std::string_view(table.notSaved));
    }
}

void printWholeTable(const HighScores& table) {
    platform::setTextPosition(1, kHeadingColumn);
    platform::printLine("High Scores");
    forEachShownLine(table, [](std::string_view line) { platform::printLine(line); });
}

// Every row past the last scrolls the whole frame once, which for a table of some megabytes
// takes seconds. Once a screenful or more scrolls away, nothing of the screen before it stays:
// only the rows that end up shown are printed, on a screen cleared as scrolling fills it.
void printLastScreenful(const HighScores& table, long long scrolledAway) {
    platform::clearScreen();
    long long firstRow = 2;
    forEachShownLine(table, [&](std::string_view line) {
        const long long lastRow = firstRow + rowsOf(line) - 1;
        if (lastRow > scrolledAway) {
            const long long hiddenRows = std::max(0LL, scrolledAway + 1 - firstRow);
            platform::printLine(
                line.substr(static_cast<std::size_t>(hiddenRows) * platform::kTextColumns));
        }
        firstRow = lastRow + 1;
    });
}

}  // namespace

void recordHighScore(HighScores& table, const Game& game) {
    recordHighScore(table, game, platform::TableTurn::patienceFromNow());
}

void recordHighScore(HighScores& table, const Game& game,
                     std::chrono::steady_clock::time_point waitUntil) {
    const std::int32_t score = game.score;
    const std::int32_t level = game.level;
    const std::string entry = score > 0 ? highScoreEntry(score, level) : std::string();
    const TableSave saved =
        saveTable(table.lines, waitUntil, [&entry](util::StringList& lines, bool whole) {
            if (entry.empty()) {
                return false;
            }
            enterScore(lines, entry, whole);
            return true;
        });
    table.notSaved = tableSaveRow(saved);
    const std::string line = tableSaveLine(saved);
    if (!line.empty()) {
        std::fputs(line.c_str(), stderr);
    }
}

void showHighScores(const HighScores& table) {
    platform::setColours(platform::kWhite, platform::kBlack);
    // Rows of the whole table as printed: the heading, then each line and its line end.
    long long rows = 1;
    forEachShownLine(table, [&rows](std::string_view line) { rows += rowsOf(line); });
    const long long scrolledAway = rows - platform::kTextRows;
    if (scrolledAway < platform::kTextRows) {
        printWholeTable(table);
    } else {
        printLastScreenful(table, scrolledAway);
    }
    platform::waitForKey();
}

}  // namespace skarmo::game
