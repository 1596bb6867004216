#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/table_turn.h"
#include "support/child_process.h"

namespace skarmo::testing {

// What one recorded game in a process of its own left behind.
struct RecordedGame {
    // The process ran to its end: it could become the user and recordHighScore returned.
    bool completed = false;
    std::string standardError;
    // The table as the game would show it (its lines after recordHighScore).
    std::vector<std::string> shown;
    double seconds = 0;
};

// A pipe that holds games back until it is opened: every game started on it begins at the
// moment open() is called, as games ending together do.
class StartLine {
public:
    StartLine();
    ~StartLine();
    StartLine(const StartLine&) = delete;
    StartLine& operator=(const StartLine&) = delete;

    void open();
    // For the game processes: waits until open() is called.
    void waitInChild() const;

private:
    int fds_[2] = {-1, -1};
};

// The game's own patience with another's lock on the table; tests that hold such a lock
// themselves wait less.
inline constexpr std::chrono::milliseconds kGamePatience = platform::TableTurn::kPatience;

// Records a game of `score` points on `level` in `folder` in a child process that runs as
// `user` (root stays root), from the moment `start` (if any) opens, waiting `patience` at most
// for the table's turn.
class GameProcess {
public:
    GameProcess(const std::filesystem::path& folder, uid_t user, std::int32_t score,
                std::int32_t level, const StartLine* start = nullptr,
                std::chrono::milliseconds patience = kGamePatience);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Waits for the game to end.
    RecordedGame finish();

private:
    std::optional<ChildProcess> child_;
    int errors_ = -1;
    int results_ = -1;
};

// One game, from start to end.
RecordedGame recordAs(const std::filesystem::path& folder, uid_t user, std::int32_t score,
                      std::int32_t level, std::chrono::milliseconds patience = kGamePatience);

}  // namespace skarmo::testing
