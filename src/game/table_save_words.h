#pragma once

#include <string>

#include "game/table_save.h"

namespace skarmo::game {

// What a save of the table that did not keep the entry tells the player, in one line without
// the program's name ("the high-score table is busy: shiscore.dat: ..."); empty for a save that
// kept it or had nothing to keep.
std::string tableSaveWords(const TableSave& save);

}  // namespace skarmo::game
