#pragma once

#include <sys/types.h>

#include <functional>

namespace skarmo::testing {

// A child process that runs `body` and ends with the exit code it returns, never returning
// into the test. One not yet waited for is killed when it goes, so that an assertion that
// fails while the child waits on the test cannot leave the test waiting on the child.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether fork() made the child.
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits for the child to end: waitpid's status, or -1 if there is no child to wait for.
    int wait();
    // Waits, then gives the child's exit code, or -1 if it ended otherwise.
    int exitCode();

private:
    pid_t pid_ = -1;
};

// Runs `body` in a child process, waits for it and gives waitpid's status.
int statusOfChild(const std::function<int()>& body);
// The same, giving the child's exit code, or -1 if it ended otherwise.
int exitCodeOfChild(const std::function<int()>& body);

}  // namespace skarmo::testing
