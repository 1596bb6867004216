#include "game/high_scores.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "game/board.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::game {
namespace {

constexpr int kScoreWidth = 10;
constexpr int kLevelWidth = 3;
constexpr int kHeadingColumn = 34;

// Rows a line takes printed from column 1 with its line end; a full last row adds an empty one.
long long rowsOf(std::string_view line) {
    return static_cast<long long>(line.size() / platform::kTextColumns) + 1;
}

}  // namespace

util::StringList highScores;

namespace {

void printWholeTable() {
    platform::setTextPosition(1, kHeadingColumn);
    platform::printLine("High Scores");
    for (int index = 0; index < highScores.getCount(); ++index) {
        platform::printLine(highScores.itemText(index));
    }
}

// Every row past the last scrolls the whole frame once, which for a table of some megabytes
// takes seconds. Once a screenful or more scrolls away, nothing of the screen before it stays:
// only the rows that end up shown are printed, on a screen cleared as scrolling fills it.
void printLastScreenful(long long scrolledAway) {
    platform::clearScreen();
    long long firstRow = 2;
    for (int index = 0; index < highScores.getCount(); ++index) {
        const std::string_view entry = highScores.itemText(index);
        const long long lastRow = firstRow + rowsOf(entry) - 1;
        if (lastRow > scrolledAway) {
            const long long hiddenRows = std::max(0LL, scrolledAway + 1 - firstRow);
            platform::printLine(
                entry.substr(static_cast<std::size_t>(hiddenRows) * platform::kTextColumns));
        }
        firstRow = lastRow + 1;
    }
}

}  // namespace

std::string highScoreEntry(std::int32_t score, std::int32_t level) {
    return "Score: " + platform::rightJustify(platform::toDecimal(score), kScoreWidth) +
           " Level: " + platform::rightJustify(platform::toDecimal(level), kLevelWidth);
}

void recordHighScore() {
    // From before the load until after the save, so that no other game's entry is lost.
    const platform::FolderLock lock;
    const bool loaded = highScores.load(kHighScoreFile) == -1;
    if (score <= 0) {
        return;
    }
    highScores.add(highScoreEntry(score, level));
    if (loaded) {
        highScores.setAscending(0);
        highScores.sort();
        if (highScores.getCount() > highScoreLimit) {
            highScores.remove(highScores.getCount() - 1);
        }
    } else if (platform::nameExists(kHighScoreFile)) {
        // The entries of a file that stands but cannot be read are kept; only this game's
        // entry, from memory, is shown.
        return;
    }
    highScores.save(kHighScoreFile);
}

void showHighScores() {
    platform::setColours(platform::kWhite, platform::kBlack);
    // Rows of the whole table as printed: the heading, then each entry and its line end.
    long long rows = 1;
    for (int index = 0; index < highScores.getCount(); ++index) {
        rows += rowsOf(highScores.itemText(index));
    }
    const long long scrolledAway = rows - platform::kTextRows;
    if (scrolledAway < platform::kTextRows) {
        printWholeTable();
    } else {
        printLastScreenful(scrolledAway);
    }
    platform::waitForKey();
}

}  // namespace skarmo::game
