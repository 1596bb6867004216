#pragma once

#include <string>

#include "game/table_save.h"

namespace skarmo::game {

// What a save of the table that did not keep the entry tells the player; both empty for a save
// that kept it or had nothing to keep.
// The line on standard error: "skarmo: the high-score table is busy: shiscore.dat: ...\n".
std::string tableSaveLine(const TableSave& save);
// The same words for the row below the table's entries, which is the file's own screen: without
// the program's and the file's names, as a sentence ("The high-score table is busy: ...").
std::string tableSaveRow(const TableSave& save);

}  // namespace skarmo::game
