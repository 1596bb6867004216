#include "platform/backend.h"

#include "platform/folder_lock.h"

namespace skarmo::platform {
namespace {

// On a desktop the folder's files are the shared ones themselves: the lock is all it takes.
class FolderFileLock : public HeldLock {
public:
    bool held() const override { return lock_.held(); }

private:
    FolderLock lock_;
};

}  // namespace

std::unique_ptr<HeldLock> lockFolderFile() {
    return std::make_unique<FolderFileLock>();
}

std::unique_ptr<HeldLock> Backend::lockWorkingFolder() {
    return lockFolderFile();
}

}  // namespace skarmo::platform
