/*
 * Checks a lock on the working folder: held for the object's lifetime, waited for up to about two
 * seconds, and given up without failing when it cannot be had. Each test plays a rival program
 * through a second descriptor on the same folder and sees from its tryLock() who holds the lock.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The folder opened on a descriptor of its own, as another program would hold it.
class OtherHolder {
public:
    // flock() locks belong to the open file description, so a separate open() conflicts with the
    // lock under test even inside one process.
    explicit OtherHolder(const fs::path& folder)
        : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OtherHolder() { close(descriptor_); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool tryLock() { return flock(descriptor_, LOCK_EX | LOCK_NB) == 0; }
    void unlock() { flock(descriptor_, LOCK_UN); }

private:
    int descriptor_;
};

class FolderLockTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    // Declared after `folder` because it uses its path, and so destroyed before it.
    testing::WorkingFolder inFolder{folder.path()};
};

TEST_F(FolderLockTest, HoldsTheWorkingFolderForItsLifetimeAndLeavesNoFile) {
    OtherHolder other(folder.path());
    {
        const FolderLock lock;
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(other.tryLock());
    }
    EXPECT_TRUE(other.tryLock());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(FolderLockTest, GoesOnWithoutTheLockAfterTwoSecondsOfAnotherHolder) {
    OtherHolder other(folder.path());
    ASSERT_TRUE(other.tryLock());
    const Clock::time_point start = Clock::now();
    const FolderLock lock;
    EXPECT_FALSE(lock.held());
    // Two seconds less 10 ms of slack for timing.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1990)) << "gave up too early";
}

TEST_F(FolderLockTest, TakesTheLockOnceTheOtherHolderLetsGoInTime) {
    OtherHolder other(folder.path());
    ASSERT_TRUE(other.tryLock());
    std::thread releaser([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.unlock();
    });
    // The optional lets the test drop the lock midway with reset() and see it become free.
    std::optional<FolderLock> lock;
    lock.emplace();
    releaser.join();
    EXPECT_TRUE(lock->held());
    EXPECT_FALSE(other.tryLock());
    lock.reset();
    EXPECT_TRUE(other.tryLock());
}

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedIsGoneOnFromAtOnce) {
    // Execute permission alone lets the folder be entered but not opened for reading. Root ignores
    // such modes, hence the unprivileged access below.
    fs::permissions(folder.path(), fs::perms::owner_exec | fs::perms::others_exec);
    const testing::UnprivilegedFileAccess unprivileged;
    if (!unprivileged.effective()) {
        GTEST_SKIP() << "file access cannot be made unprivileged here";
    }
    const Clock::time_point start = Clock::now();
    const FolderLock lock;
    EXPECT_FALSE(lock.held());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "waited as if the lock were held";
}

}  // namespace
}  // namespace skarmo::platform
