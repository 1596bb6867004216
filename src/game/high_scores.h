#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "game/game.h"
#include "util/string_list.h"

// The high-score table: the file "shiscore.dat" of the working folder, best entry first, and
// the list that holds its lines while it is recorded and shown.
namespace skarmo::game {

inline constexpr const char* kHighScoreFile = "shiscore.dat";
inline constexpr int highScoreLimit = 57;

// The lines of the last table recorded, filled afresh from the file by every recordHighScore.
extern util::StringList highScores;

// "Score: ", the score right-justified in 10, " Level: ", the level right-justified in 3.
std::string highScoreEntry(std::int32_t score, std::int32_t level);

// Enters the finished game (score and level as it left them) into the file; a score of 0 or
// less enters nothing. A file that stands but cannot be read, or that the rule for shared
// folders forbids, is never overwritten: the table then holds the new entry alone. Games whose
// names lead to the same file take turns at it. When the entry cannot be kept in the file, one
// line on standard error says why; the table in memory keeps it all the same. A table another
// program keeps locked until `waitUntil` is busy: nothing is saved, and the line says so.
void recordHighScore(const Game& game);
void recordHighScore(const Game& game, std::chrono::steady_clock::time_point waitUntil);

// The heading and every entry of highScores, white on black, then a wait for a key that is
// left queued for whoever reads the keyboard next.
void showHighScores();

}  // namespace skarmo::game
