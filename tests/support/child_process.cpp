/*
 * Runs a test's function in a forked child and reports how it ended. pid_ is the only state: it is
 * positive while a child is still to be waited for, and wait() or a move sets it to -1, so no
 * child is waited for twice.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace skarmo::testing {

ChildProcess::ChildProcess(const std::function<int()>& body) : pid_(fork()) {
    if (pid_ == 0) {
        // _exit skips the exit handlers and stream flushing that the child inherited from the test
        // process.
        _exit(body());
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        wait();
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

int ChildProcess::wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    const bool waited = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited ? status : -1;
}

int ChildProcess::exitCode() {
    const int status = wait();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int statusOfChild(const std::function<int()>& body) {
    return ChildProcess(body).wait();
}

int exitCodeOfChild(const std::function<int()>& body) {
    return ChildProcess(body).exitCode();
}

}  // namespace skarmo::testing
