#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "platform/file_names.h"

namespace skarmo::platform {

// --- Turns at a shared file ------------------------------------------------------------------

// What a file was when a turn began: whether it stood, and which file with what size and time.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileIdentity of(const struct stat& status);
    bool operator==(const FileIdentity& other) const;
};

// One program's turn at the file `name`, from before it reads the file until after it has
// written it, so that programs whose names lead to the same file (through links or not) take
// turns and none loses what another wrote. The turn is a write lock (an open file description
// lock) on the file itself, which only those who may write the file can take; once taken it is
// checked against the file the name gives then, and taken again on that one when a save has
// replaced the file meanwhile. While another holds a lock on the file, it retries until
// `waitUntil` (kPatience from the start of the first turn of a save, however many turns the
// save takes) and then gives up: the turn is busy, and nothing may be saved in it. Anyone who
// may read the file may keep it busy with a read lock. A missing file has no lock: the save
// that creates it never replaces a file that appeared meanwhile.
//
// While a turn is alive, writeLines() of the same name checks, just before the file changes,
// that the name still gives the file the turn began with, unchanged; when not, it writes
// nothing and reports Changed, and the caller reads the file again.
class TableTurn {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPatience{2};
    // The moment until which the turns of a save that begins now may wait for the lock.
    static Clock::time_point patienceFromNow();

    explicit TableTurn(std::string name, Clock::time_point waitUntil = patienceFromNow());
    ~TableTurn();
    TableTurn(const TableTurn&) = delete;
    TableTurn& operator=(const TableTurn&) = delete;

    // False when the turn runs without the lock.
    bool held() const { return held_; }
    // Another held the lock until the turn gave up waiting (problem() says who, where the
    // system tells).
    bool busy() const { return !busy_.empty(); }
    // The rule for shared folders forbids the file (see openByRule).
    bool leftAlone() const { return leftAlone_; }
    // Something stands under the name, whether or not it could be opened.
    bool standing() const { return identity_.exists || openError_ != ENOENT; }
    // Why the file cannot be read and written, in a few words; empty when it can.
    std::string problem() const;
    // How the last writeLines() of the name in this turn ended.
    const FileOutcome& lastSave() const { return lastSave_; }

    // The turn alive for `name`, or null.
    static TableTurn* of(const std::string& name);
    // True when `now` (the file the name gives now) is the one the turn began with.
    bool unchanged(const FileIdentity& now) const { return now == identity_; }
    void recordSave(const FileOutcome& outcome) { lastSave_ = outcome; }

private:
    std::string name_;
    TableTurn* previous_;
    Descriptor file_;
    FileIdentity identity_;
    bool held_ = false;
    bool leftAlone_ = false;
    bool regular_ = true;
    int openError_ = 0;
    std::string busy_;
    FileOutcome lastSave_;
};

}  // namespace skarmo::platform
