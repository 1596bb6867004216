#pragma once

namespace skarmo::platform {

// --- Lock on the working folder --------------------------------------------------------------

// Holds an exclusive advisory lock on the working folder itself for its lifetime, so that
// programs sharing the folder take turns at its files without leaving a lock file beside them.
// While another holder has the lock it retries for at most 2 seconds, then goes on without it;
// on any other failure (a file system without locks, a folder it cannot open) it goes on at
// once. It never blocks for good.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when the scope runs without the lock.
    bool held() const { return held_; }

private:
    int folder_ = -1;
    bool held_ = false;
};

}  // namespace skarmo::platform
