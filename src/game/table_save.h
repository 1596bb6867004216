#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "util/string_list.h"

// The turn at the shared high-score file in which a game's entry is read in and saved, and how
// often it is tried again.
namespace skarmo::game {

inline constexpr const char* kHighScoreFile = "shiscore.dat";

// How a save of the table ended.
enum class TableFate {
    Saved,
    // Nothing was entered: the file was only read.
    NothingEntered,
    // Another held the file's lock until the turn gave up waiting.
    Busy,
    // Too large to be a table: nothing of it was kept, and it was left alone.
    TooLarge,
    // The rule for shared folders forbids the file.
    Forbidden,
    // Something stands under the name that could not be read: it is never overwritten.
    Unreadable,
    // The save itself failed; the file keeps what it held.
    WriteFailed,
    // Every attempt found the file changed under its save.
    KeptChanging,
};

struct TableSave {
    TableFate fate = TableFate::Saved;
    // The turn's own account of what stood in the way, where it gives one.
    std::string problem;
    // The system's error of a failed write.
    int error = 0;
};

// Changes the table's lines as read in (`whole` when they are the whole file, else empty) before
// they are saved; false when there is nothing to save.
using TableEntry = std::function<bool(util::StringList& lines, bool whole)>;

// Reads the table into `lines` in a turn at kHighScoreFile held until after the save (within the
// backend's lock on the working folder), lets `enter` change them, and saves them to the file
// the turn began with, never to one that could not be read whole. A save that finds the file
// changed meanwhile starts again from the read, a bounded number of times. A busy turn saves
// nothing. `lines` keeps what was entered whatever the fate.
TableSave saveTable(util::StringList& lines, std::chrono::steady_clock::time_point waitUntil,
                    const TableEntry& enter);

}  // namespace skarmo::game
