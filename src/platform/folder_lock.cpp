/*
 * Polls for the flock in the constructor and ties it to the descriptor, which stays open until the
 * destructor whether or not the lock was won.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace skarmo::platform {
namespace {

constexpr std::chrono::seconds kPatience{2};
constexpr std::chrono::milliseconds kRetryInterval{10};

}  // namespace

FolderLock::FolderLock() : folder_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (folder_ < 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK; a blocking flock could wait
        // past the deadline.
        if (flock(folder_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        // The deadline is checked after a try, so at least one is made.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

FolderLock::~FolderLock() {
    if (folder_ >= 0) {
        // Closing the folder's only descriptor releases the lock with it.
        close(folder_);
    }
}

}  // namespace skarmo::platform
