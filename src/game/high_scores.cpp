#include "game/high_scores.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files/table_turn.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "util/truth.h"

namespace skarmo::game {
namespace {

constexpr int kScoreWidth = 10;
constexpr int kLevelWidth = 3;
constexpr int kHeadingColumn = 34;
// Loads and saves of one game when the table keeps changing under saves made without the turn.
constexpr int kAttempts = 8;

// Rows a line takes printed from column 1 with its line end; a full last row adds an empty one.
long long rowsOf(std::string_view line) {
    return static_cast<long long>(line.size() / platform::kTextColumns) + 1;
}

// The one line a game prints about the table: why it was not saved, or that it was left alone.
void tellPlayer(std::string_view what, std::string_view why) {
    const std::string line = "skarmo: the high-score table " + std::string(what) + ": " +
                             kHighScoreFile + ": " + std::string(why) + "\n";
    std::fputs(line.c_str(), stderr);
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

void recordHighScore(const Game& game) {
    recordHighScore(game, platform::TableTurn::patienceFromNow());
}

void recordHighScore(const Game& game, std::chrono::steady_clock::time_point waitUntil) {
    const std::int32_t score = game.score;
    const std::int32_t level = game.level;
    const std::string entry = score > 0 ? highScoreEntry(score, level) : std::string();
    // Where the backend keeps the working folder elsewhere too (a browser's IndexedDB), its
    // lock spans the whole save and brings the folder up to date first; on a desktop each
    // file's own turn below is the lock.
    const platform::WorkingFolderLock folder;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // From before the load until after the save, so that no other game's entry is lost.
        platform::TableTurn table(kHighScoreFile, waitUntil);
        const platform::FileOutcome loaded = highScores.load(table);
        if (score <= 0) {
            return;
        }
        highScores.add(entry);
        const bool whole = loaded.status == platform::FileStatus::Done;
        if (whole) {
            highScores.setAscending(util::kFalse);
            highScores.sort();
            if (highScores.getCount() > highScoreLimit) {
                highScores.remove(highScores.getCount() - 1);
            }
        }
        if (table.busy()) {
            // Saved without the turn, the entry could take the place of another game's.
            tellPlayer("is busy", table.problem());
            return;
        }
        if (loaded.status == platform::FileStatus::TooLarge) {
            tellPlayer("was left alone", "too large to be a table");
            return;
        }
        if (!whole && table.leftAlone()) {
            tellPlayer("was left alone", table.problem());
            return;
        }
        if (!whole && table.standing()) {
            // The entries of a file that stands but cannot be read are kept; only this game's
            // entry, from memory, is shown.
            const std::string problem = table.problem();
            tellPlayer("was not saved", problem.empty() ? "it could not be read" : problem);
            return;
        }
        const platform::FileOutcome saved = highScores.save(table);
        switch (saved.status) {
            case platform::FileStatus::Done:
                return;
            case platform::FileStatus::LeftAlone:
                tellPlayer("was left alone", platform::kSharedFolderRefusal);
                return;
            case platform::FileStatus::TooLarge:
            case platform::FileStatus::Failed:
                tellPlayer("was not saved", std::strerror(saved.error));
                return;
            case platform::FileStatus::Changed:
                break;
        }
    }
    tellPlayer("was not saved", "it kept changing while this game saved it");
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
