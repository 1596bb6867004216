#pragma once

#include <cstdint>
#include <string>

#include "util/string_list.h"

// A game's entry in the high-score table, and where it stands among the others.
namespace skarmo::game {

inline constexpr int highScoreLimit = 57;

// "Score: ", the score right-justified in 10, " Level: ", the level right-justified in 3.
std::string highScoreEntry(std::int32_t score, std::int32_t level);

// Adds `entry` to the table's lines. Where they are the whole table (`sortIn`), they are then
// sorted greatest first, as texts compared upper-cased, and a table past highScoreLimit loses
// its last line, one line only; otherwise the entry stands after them unsorted.
void enterScore(util::StringList& lines, const std::string& entry, bool sortIn);

}  // namespace skarmo::game
