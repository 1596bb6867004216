#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/file_names.h"
#include "platform/files/text_file.h"

namespace skarmo::platform {

// --- A turn at a shared table ----------------------------------------------------------------

// One program's turn at the table file `name`, owned by its caller from before the table is
// read until after it is saved, so that programs whose names lead to the same file (through
// links or not) take turns and none loses what another wrote. The name is resolved once, by the
// rule for shared folders (openByRule); the turn reads and writes what it found.
//
// The turn is a write lock (an open file description lock) on the file itself, which only those
// who may write the file can take; once taken it is checked against the file the name gives
// then, and taken again on that one when a save has replaced the file meanwhile. While another
// holds a lock on the file, it retries until `waitUntil` (kPatience from the start of the first
// turn of a save, however many turns the save takes) and then gives up: the turn is busy, and
// nothing is saved in it. Anyone who may read the file may keep it busy with a read lock. A
// missing file has no lock: the save that creates it never replaces a file that appeared
// meanwhile. Once the turn ends, and only if it saved, the stale temporaries beside the file
// are swept (removeStaleTemporaries).
class TableTurn {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPatience{2};
    // What is too large to be a table: more than a gigabyte, or a line of over a megabyte.
    static constexpr ReadBounds kBounds{off_t{1} << 30, std::size_t{1} << 20};

    // The moment until which the turns of a save that begins now may wait for the lock.
    static Clock::time_point patienceFromNow();

    explicit TableTurn(const std::string& name, Clock::time_point waitUntil = patienceFromNow());
    ~TableTurn();
    TableTurn(const TableTurn&) = delete;
    TableTurn& operator=(const TableTurn&) = delete;

    // False when the turn runs without the lock: on a file that takes none, or while busy.
    bool held() const { return held_; }
    // Another held the lock until the turn gave up waiting; problem() says who, where the system
    // tells.
    bool busy() const { return !busy_.empty(); }
    // The rule for shared folders forbids the file (see openByRule).
    bool leftAlone() const { return leftAlone_; }
    // Something stands under the name, whether or not it could be opened.
    bool standing() const { return identity_.exists || openError_ != ENOENT; }
    // Why the file cannot be read and written, in a few words; empty when it can.
    std::string problem() const;

    // Hands every line of the file the turn began with to `each`, as readLinesOf() does within
    // kBounds: Done, TooLarge, LeftAlone, or Failed (ENOENT for a missing file).
    FileOutcome readLines(const std::function<bool(std::string_view line)>& each);
    // Saves the lines as writeLines() does, to the file the turn began with and to no other:
    // Changed when the name no longer gives it, unchanged, just before the file would change.
    // Nothing is saved in a busy turn (Failed with EWOULDBLOCK).
    FileOutcome writeLines(const LineSource& lines);

private:
    OpenedName target_;
    FileIdentity identity_;
    bool held_ = false;
    bool leftAlone_ = false;
    bool regular_ = true;
    bool readable_ = false;
    bool writable_ = false;
    bool saved_ = false;
    int openError_ = 0;
    std::string busy_;
};

}  // namespace skarmo::platform
