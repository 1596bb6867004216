#include "support/game_process.h"

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "game/board.h"
#include "game/high_scores.h"

namespace skarmo::testing {
namespace {

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

bool becomeUser(uid_t user) {
    // The groups go first, because after setuid the process no longer has the right to change
    // them. The user's number serves as the group's too.
    return user == 0 || (setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0);
}

}  // namespace

StartLine::StartLine() {
    if (pipe(fds_) != 0) {
        fds_[0] = fds_[1] = -1;
    }
}

StartLine::~StartLine() {
    // Games still waiting are released even if the test never called open().
    open();
    if (fds_[0] >= 0) {
        close(fds_[0]);
    }
}

void StartLine::open() {
    if (fds_[1] >= 0) {
        close(fds_[1]);
        fds_[1] = -1;
    }
}

void StartLine::waitInChild() const {
    // The child inherited its own copy of the write end; while that stayed open, the read below
    // would never see the end of the pipe.
    if (fds_[1] >= 0) {
        close(fds_[1]);
    }
    char byte = 0;
    while (read(fds_[0], &byte, 1) > 0) {
    }
}

GameProcess::GameProcess(const std::filesystem::path& folder, uid_t user, std::int32_t score,
                         std::int32_t level, const StartLine* start,
                         std::chrono::milliseconds patience) {
    int errors[2];
    int results[2];
    if (pipe(errors) != 0 || pipe(results) != 0) {
        return;
    }
    child_.emplace([&] {
        close(errors[0]);
        close(results[0]);
        dup2(errors[1], STDERR_FILENO);
        if (start != nullptr) {
            start->waitInChild();
        }
        if (chdir(folder.c_str()) != 0 || !becomeUser(user)) {
            return 1;
        }
        game::Game game;
        game.score = score;
        game.level = level;
        game::HighScores table;
        const auto began = std::chrono::steady_clock::now();
        game::recordHighScore(table, game, began + patience);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        std::ostringstream report;
        report << took.count() << "\n";
        for (int i = 0; i < table.lines.getCount(); ++i) {
            report << table.lines.getItem(i) << "\n";
        }
        writeAll(results[1], report.str());
        return 0;
    });
    close(errors[1]);
    close(results[1]);
    errors_ = errors[0];
    results_ = results[0];
}

GameProcess::~GameProcess() {
    finish();
}

RecordedGame GameProcess::finish() {
    RecordedGame game;
    if (!child_) {
        return game;
    }
    game.standardError = readAll(errors_);
    std::istringstream report(readAll(results_));
    close(errors_);
    close(results_);
    game.completed = child_->exitCode() == 0;
    child_.reset();
    report >> game.seconds;
    std::string line;
    // Takes the rest of the line that holds the seconds; otherwise the first entry of shown would
    // be an empty string.
    std::getline(report, line);
    while (std::getline(report, line)) {
        game.shown.push_back(line);
    }
    return game;
}

RecordedGame recordAs(const std::filesystem::path& folder, uid_t user, std::int32_t score,
                      std::int32_t level, std::chrono::milliseconds patience) {
    GameProcess game(folder, user, score, level, nullptr, patience);
    return game.finish();
}

}  // namespace skarmo::testing
