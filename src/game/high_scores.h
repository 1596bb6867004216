#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "game/game.h"
#include "game/high_score_entry.h"
#include "game/table_save.h"
#include "util/string_list.h"

// The high-score table: the file "shiscore.dat" of the working folder, best entry first, and
// the table its caller holds while a finished game is recorded and shown.
namespace skarmo::game {

struct HighScores {
    // The lines of the table, filled afresh from the file by every recordHighScore.
    util::StringList lines;
    // Why the last entry was not kept in the file, in the words of its line on standard error,
    // for the row below the entries; empty when it was kept or there was none.
    std::string notSaved;
};

// Enters the finished game into the file and into `table`; a score of 0 or less enters nothing.
// A file that stands but cannot be read, or that the rule for shared folders forbids, is never
// overwritten: the table then holds the new entry alone. Games whose names lead to the same file
// take turns at it. When the entry cannot be kept in the file, one line on standard error says
// why, and so does the table's notSaved; the table keeps the entry all the same. A table another
// program keeps locked until `waitUntil` is busy: nothing is saved, and the line says so.
void recordHighScore(HighScores& table, const Game& game);
void recordHighScore(HighScores& table, const Game& game,
                     std::chrono::steady_clock::time_point waitUntil);

// The heading and every entry of the table, white on black, and below them the row that says why
// the last entry was not saved, if it was not; then a wait for a key that is left queued for
// whoever reads the keyboard next.
void showHighScores(const HighScores& table);

}  // namespace skarmo::game
