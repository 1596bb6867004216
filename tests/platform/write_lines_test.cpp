#include <fcntl.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

// The two constants belong together: each line is followed by CR LF, the empty one and the last
// one included, which makes 16 bytes. Change both or neither.
const std::vector<std::string_view> kLines = {"first", "", "third"};
const std::string kWritten = "first\r\n\r\nthird\r\n";

// The lambda refers to the caller's vector and copies nothing, so the vector, and the bytes its
// views point to, must outlive the LineSource.
LineSource sourceOf(const std::vector<std::string_view>& lines) {
    return {lines.size(), [&lines](std::size_t i) { return lines[i]; }};
}

// Reduces the outcome to done or not done. Tests that care about the cause of a failure call
// writeLines themselves.
bool wrote(const std::string& name) {
    return writeLines(name, sourceOf(kLines)).status == FileStatus::Done;
}

// Whether the lines are written to `name` by a process that has become `user`.
bool wroteAs(uid_t user, const std::string& name) {
    // Runs in a child because a root process that has given up its user id this way cannot take it
    // back. The group goes first: after setuid the process would no longer be allowed to change
    // it. A failed switch and a failed save both give false.
    return testing::exitCodeOfChild([user, &name] {
               return setgid(user) == 0 && setuid(user) == 0 && wrote(name) ? 0 : 1;
           }) == 0;
}

struct stat statusOf(const std::string& path) {
    struct stat status {};
    // Uses lstat, so a symbolic link would be described itself and not its target. If the call
    // fails, the failure is recorded and the zeroed struct is returned.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The order of a directory iterator is unspecified, so the names are sorted to be comparable.
    // Names with a leading dot are listed too, which is how a leftover temporary would show up.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes every later call of the system call `number` in this process fail with `error`.
bool failSystemCall(unsigned number, unsigned error) {
    // Loads the number of the system call and compares it. On a match the jump skips nothing and
    // reaches the return with the error; otherwise it skips one instruction and reaches the return
    // that allows the call. With SYS_linkat and EPERM, linkat fails with EPERM and other calls go
    // through.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // The order matters: without the no-new-privileges flag the kernel accepts a filter only from
    // a process with administrative rights. If the first call fails, the second is not made.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The umask belongs to the whole process, so it has to be put back even when a check leaves the
// scope early. umask() returns the old mask as it sets the new one, which is what the destructor
// restores. Copying is ruled out, as a copy would restore the mask a second time.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskScope() { umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t previous_;
};

// Both ways of building the new file: unnamed until it is complete, or under a temporary name.
class WriteLinesReplaceTest : public ::testing::TestWithParam<bool> {
protected:
    // Exists from before the test body until after it, so it covers the whole test. The flag
    // chooses the way: the suite calls true "Unnamed" and false "Named".
    WriteLinesSeam seam_{{}, GetParam()};
};

TEST_P(WriteLinesReplaceTest, ReplacesTheFileWholeAndLeavesNothingBeside) {
    const testing::TempFolder folder;
    // Longer than the 16 new bytes, so new lines written over the old ones without a cut would
    // leave a visible tail.
    folder.write("list.txt", "old content, longer than the new one\r\n");
    const ino_t oldInode = statusOf(folder.file("list.txt")).st_ino;
    EXPECT_TRUE(wrote(folder.file("list.txt")));
    EXPECT_EQ(folder.read("list.txt"), kWritten);
    // The old file is still there while the new one is built, so the two cannot share an inode
    // number.
    EXPECT_NE(statusOf(folder.file("list.txt")).st_ino, oldInode);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.txt"});
}

TEST_P(WriteLinesReplaceTest, KeepsThePermissionBitsOwnerAndGroup) {
    const testing::TempFolder folder;
    folder.write("list.txt", "old\r\n");
    const std::string path = folder.file("list.txt");
    // Differs from the 0644 that a new file gets under the common umask 022, so the expected mode
    // does not come about by default there.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const bool mayChangeOwner = geteuid() == 0;
    // Giving a file away takes root. Without it the test still runs and compares the mode and the
    // caller's own ids.
    if (mayChangeOwner) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const struct stat old = statusOf(path);
    EXPECT_TRUE(wrote(path));
    const struct stat replaced = statusOf(path);
    EXPECT_NE(replaced.st_ino, old.st_ino);
    // The mask removes the file type from st_mode and keeps the permission bits along with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(replaced.st_mode & 07777, 0640U);
    EXPECT_EQ(replaced.st_uid, old.st_uid);
    EXPECT_EQ(replaced.st_gid, old.st_gid);
    EXPECT_EQ(folder.read("list.txt"), kWritten);
}

TEST_P(WriteLinesReplaceTest, ANewFileGetsAllButTheUmask) {
    for (const mode_t mask : {022, 077, 0}) {
        const testing::TempFolder folder;
        const UmaskScope scope(mask);
        EXPECT_TRUE(wrote(folder.file("new.txt"))) << mask;
        EXPECT_EQ(statusOf(folder.file("new.txt")).st_mode & 07777, 0666U & ~mask) << mask;
        EXPECT_EQ(folder.read("new.txt"), kWritten) << mask;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"new.txt"}) << mask;
        // A secret's file is made with its own bits, never open to others for a moment.
        LineSource secret = sourceOf(kLines);
        secret.newFileMode = 0600;
        EXPECT_EQ(writeLines(folder.file("secret.txt"), secret).status, FileStatus::Done);
        EXPECT_EQ(statusOf(folder.file("secret.txt")).st_mode & 07777, 0600U & ~mask) << mask;
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, WriteLinesReplaceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST(WriteLinesTest, ReplacesTheFileWhereTheKernelMayNotNameAnUnnamedFile) {
    const testing::TempFolder folder;
    folder.write("list.txt", "old content\r\n");
    const std::string path = folder.file("list.txt");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The child exits with 0 for a finished save, 1 for a failed one and 2 if the filter was
    // refused, so that a machine without filters is not mistaken for a broken save. The parent,
    // which has no filter, then inspects the folder.
    const int exitCode = testing::exitCodeOfChild([&path] {
        // As a kernel does that may not name an unnamed file (before 6.10 with no /proc
        // mounted), or a sandbox that forbids links.
        if (!failSystemCall(SYS_linkat, EPERM)) {
            return 2;
        }
        return wrote(path) ? 0 : 1;
    });
    ASSERT_NE(exitCode, -1) << "the child did not exit";
    ASSERT_NE(exitCode, 2) << "the filter could not be installed";
    EXPECT_EQ(exitCode, 0) << "the save reported a failure";
    EXPECT_EQ(folder.read("list.txt"), kWritten);
    EXPECT_EQ(statusOf(path).st_mode & 07777, 0640U);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.txt"});
}

// Where the file system cannot reserve space, an in-place save writes nothing: its last line
// could otherwise be cut by a full disk.
TEST(WriteLinesTest, WritesNothingInPlaceWhereSpaceCannotBeReserved) {
    const testing::TempFolder folder;
    folder.write("list.txt", "old content\r\n");
    // A second hard link makes the save write in place, as a replacement would leave the other
    // name with the old content.
    std::filesystem::create_hard_link(folder.path() / "list.txt", folder.path() / "other.txt");
    const std::string path = folder.file("list.txt");
    const int exitCode = testing::exitCodeOfChild([&path] {
        if (!failSystemCall(SYS_fallocate, EOPNOTSUPP)) {
            return 2;
        }
        const FileOutcome outcome = writeLines(path, sourceOf(kLines));
        // The error has to be the very one the filter injects, otherwise a save that failed for
        // another reason would pass.
        return outcome.status == FileStatus::Failed && outcome.error == EOPNOTSUPP ? 0 : 1;
    });
    ASSERT_NE(exitCode, -1) << "the child did not exit";
    ASSERT_NE(exitCode, 2) << "the filter could not be installed";
    EXPECT_EQ(exitCode, 0) << "the save did not fail for want of a reservation";
    EXPECT_EQ(folder.read("list.txt"), "old content\r\n");
}

TEST(WriteLinesTest, TheReplacementKeepsTheExtendedAttributes) {
    const testing::TempFolder folder;
    folder.write("list.txt", "old\r\n");
    const std::string path = folder.file("list.txt");
    constexpr std::string_view kValue = "kept";
    if (setxattr(path.c_str(), "user.skarmo", kValue.data(), kValue.size(), 0) != 0) {
        GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
    }
    // The changed inode below shows that the attribute was carried over to a new file, and did not
    // survive merely because the old one was rewritten.
    const ino_t inode = statusOf(path).st_ino;
    EXPECT_TRUE(wrote(path));
    EXPECT_NE(statusOf(path).st_ino, inode);
    // The stored value has four bytes and no terminator. The zeros behind it end the string when
    // the buffer is turned into a view.
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.skarmo", value, sizeof value),
              static_cast<ssize_t>(kValue.size()));
    EXPECT_EQ(std::string_view(value), kValue);
    EXPECT_EQ(folder.read("list.txt"), kWritten);
}

// A writer who may not give the new file the old one's owner writes the old one in place.
TEST(WriteLinesTest, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file and the writer two owners";
    }
    constexpr uid_t kWriter = 65534;
    constexpr uid_t kFileOwner = 65533;
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "writers");
    const std::string file = (folder.path() / "writers" / "list.txt").string();
    // The writer owns the folder, so a rename there would be allowed. What an ordinary user may
    // not do is give a new file to another owner, and that alone is tested here.
    ASSERT_EQ(chown((folder.path() / "writers").c_str(), kWriter, kWriter), 0);
    folder.write("writers/list.txt", "old content\r\n");
    ASSERT_EQ(chown(file.c_str(), kFileOwner, kFileOwner), 0);
    // Lets the writer open the other user's file for writing, without which the in-place way would
    // be closed too.
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    const ino_t inode = statusOf(file).st_ino;
    EXPECT_TRUE(wroteAs(kWriter, file));
    EXPECT_EQ(statusOf(file).st_ino, inode);
    EXPECT_EQ(statusOf(file).st_uid, kFileOwner);
    EXPECT_EQ(folder.read("writers/list.txt"), kWritten);
}

TEST(WriteLinesTest, FailsInAMissingFolderAndForAFolderName) {
    const testing::TempFolder folder;
    EXPECT_FALSE(wrote(folder.file("missing/list.txt")));
    // A path that ends in a slash can only name a folder. Neither call may create anything, which
    // the empty listing confirms.
    EXPECT_FALSE(wrote(folder.file("missing/")));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
}

TEST(WriteLinesTest, WritesThroughASymbolicLinkAndKeepsTheLink) {
    const testing::TempFolder folder;
    folder.write("real.txt", "old\r\n");
    std::filesystem::create_symlink("real.txt", folder.path() / "link.txt");
    // A relative target is resolved from the folder of the link. This one does not exist yet, so
    // the save has to create created.txt there and leave the link as it is.
    std::filesystem::create_symlink("created.txt", folder.path() / "dangling.txt");
    EXPECT_TRUE(wrote(folder.file("link.txt")));
    EXPECT_TRUE(wrote(folder.file("dangling.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "dangling.txt"));
    EXPECT_EQ(folder.read("real.txt"), kWritten);
    EXPECT_EQ(folder.read("created.txt"), kWritten);
}

TEST(WriteLinesTest, WritesAFileWithSeveralHardLinksInPlace) {
    const testing::TempFolder folder;
    folder.write("list.txt", "old content\r\n");
    std::filesystem::create_hard_link(folder.path() / "list.txt", folder.path() / "other.txt");
    const ino_t inode = statusOf(folder.file("list.txt")).st_ino;
    EXPECT_TRUE(wrote(folder.file("list.txt")));
    EXPECT_EQ(statusOf(folder.file("list.txt")).st_ino, inode);
    // Reading through the other name shows that both still lead to the same file; after a
    // replacement it would hold the old content.
    EXPECT_EQ(folder.read("other.txt"), kWritten);
}

TEST(WriteLinesTest, NeverReplacesAFifoOrADirectory) {
    const testing::TempFolder folder;
    const std::string fifo = folder.file("fifo.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::filesystem::create_directory(folder.path() / "folder.txt");
    // A FIFO without a reader fails at once instead of waiting for one.
    EXPECT_FALSE(wrote(fifo));
    EXPECT_FALSE(wrote(folder.file("folder.txt")));
    // The status is taken without following links, so this shows that the FIFO itself is still in
    // place and no regular file has taken its name.
    EXPECT_TRUE(S_ISFIFO(statusOf(fifo).st_mode));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "folder.txt"));
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"fifo.txt", "folder.txt"}));
}

// A FIFO whose reader never reads: a save neither waits on it nor, where another user may have
// put it there, writes to it at all.
TEST(WriteLinesTest, AFifoWithAReaderThatNeverReadsHoldsNoSave) {
    // At 24 bytes a line with CR LF this is 4.8 million bytes, far more than the 64 KiB a pipe
    // holds by default, so the writer is bound to find it full.
    const std::vector<std::string_view> many(200000, "a line of a long table");
    for (const mode_t mode : {0755, 01777}) {
        SCOPED_TRACE(mode == 0755 ? "in a private folder" : "in a folder everyone may write");
        const testing::TempFolder folder;
        ASSERT_EQ(chmod(folder.path().c_str(), mode), 0);
        const std::string fifo = folder.file("fifo.txt");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
        // Without O_NONBLOCK this open would wait for a writer. It stays open during the save, so
        // that opening the FIFO for writing succeeds and the bytes have somewhere to pile up.
        const Descriptor reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reader.valid());
        // A save that waited would be ended by the alarm.
        const int code = testing::exitCodeOfChild([&] {
            alarm(20);
            const FileOutcome outcome = writeLines(fifo, sourceOf(many));
            if (mode == 0755) {
                // In the private folder the save writes until the pipe is full and then gets
                // EAGAIN instead of waiting. In the sticky folder open to everyone it has to stop
                // before its first byte, with LeftAlone.
                return outcome.status == FileStatus::Failed && outcome.error == EAGAIN ? 0 : 1;
            }
            return outcome.status == FileStatus::LeftAlone ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
        char byte = 0;
        // The bytes stay in the pipe after the child has gone, because the reader is still open.
        // With nothing written and no writer left, read returns 0, so one byte is enough to tell
        // the two cases apart.
        EXPECT_EQ(read(reader.get(), &byte, 1) == 1, mode == 0755)
            << "only the FIFO of a private folder is written to";
    }
}

// An in-place write has no second copy to fall back on: a kill before its first byte leaves the
// old content whole, a kill after its last byte but before the file is cut to its new size
// leaves the new lines followed by the old content's tail.
TEST(WriteLinesTest, AKillDuringAnInPlaceWriteLeavesWhatItHadWritten) {
    // Has to be longer than kWritten, or there would be no tail to see between the last write and
    // the cut.
    const std::string old = "an old line, longer than all the new ones together\r\n";
    struct Case {
        const char* name;
        long call;
        std::string left;
    };
    // The cases follow the order of an in-place save, which writes first and cuts afterwards.
    // Killed at ftruncate, the file holds the 16 new bytes and then the old content from its byte
    // 16 on.
    const Case cases[] = {
        {"killed at its first write", SYS_write, old},
        {"killed before it cuts the file", SYS_ftruncate, kWritten + old.substr(kWritten.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder folder;
        folder.write("list.txt", old);
        std::filesystem::create_hard_link(folder.path() / "list.txt", folder.path() / "other.txt");
        const std::string path = folder.file("list.txt");
        // The raw wait status is needed, since a death by signal has no exit code. The filter
        // resembles that of failSystemCall but kills the process at the chosen call instead of
        // returning an error.
        const int status = testing::statusOfChild([&] {
            sock_filter program[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(c.call), 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
                // An ordinary exit, so a filter that could not be installed fails the signal check
                // below, just as a save that ran to its end does.
                return 2;
            }
            wrote(path);
            return 0;
        });
        // Without this check a save that had not reached the call would be judged by its content
        // alone.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed: status " << status;
        EXPECT_EQ(folder.read("list.txt"), c.left);
    }
}

// Sets or clears the attribute that lets names only be added to a folder (chattr +a).
bool setAppendOnly(const std::filesystem::path& folder, bool on) {
    // O_DIRECTORY makes the open fail for anything that is not a folder.
    const Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!opened.valid() || ioctl(opened.get(), FS_IOC_GETFLAGS, &flags) != 0) {
        return false;
    }
    // The flags are read first and one bit is changed, so the folder's other attributes stay as
    // they were.
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    return ioctl(opened.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

TEST(WriteLinesTest, AFolderThatMayOnlyBeAddedToIsWrittenInPlaceAndKeepsNothingBeside) {
    const testing::TempFolder folder;
    // A folder of its own, so that the attribute is not put on the temporary folder itself.
    const std::filesystem::path work = folder.path() / "append only";
    std::filesystem::create_directory(work);
    const std::string path = (work / "list.txt").string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("old content that is longer\r\n", file);
        std::fclose(file);
    }
    if (!setAppendOnly(work, true)) {
        GTEST_SKIP() << "this file system or user cannot make a folder append-only: "
                     << std::strerror(errno);
    }
    const ino_t inode = statusOf(path).st_ino;
    const FileOutcome first = writeLines(path, sourceOf(kLines));
    // The second save meets whatever the first one left behind, so a temporary that could not be
    // removed from such a folder would show in the names.
    const FileOutcome second = writeLines(path, sourceOf(kLines));
    const std::vector<std::string> names = namesIn(work);
    // The results are collected first and judged after the attribute is cleared. A fatal check any
    // earlier could leave a folder whose names cannot be removed.
    ASSERT_TRUE(setAppendOnly(work, false));
    EXPECT_EQ(first.status, FileStatus::Done) << std::strerror(first.error);
    EXPECT_EQ(second.status, FileStatus::Done) << std::strerror(second.error);
    EXPECT_EQ(statusOf(path).st_ino, inode);
    EXPECT_EQ(folder.read("append only/list.txt"), kWritten);
    EXPECT_EQ(names, std::vector<std::string>{"list.txt"});
}

// Leftovers of killed saves: a save removes only the caller's own regular files of one link,
// and looks at no more than 256 names of the folder.
TEST(WriteLinesTest, TheSweepOfStaleTemporariesIsBoundedAndRemovesOnlyTheCallersOwn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's files";
    }
    const testing::TempFolder folder;
    const std::filesystem::path work = folder.path();
    ASSERT_EQ(chmod(work.c_str(), 01777), 0);
    folder.write("list.txt", "old\r\n");
    // Makes an empty file and sets its access and modification times back by an hour, so that it
    // looks like the leftover of an old save. It returns the path, and a lambda that returns a
    // value cannot use ASSERT, hence the EXPECTs.
    const auto plant = [&work](const std::string& name) {
        const std::filesystem::path path = work / name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fclose(file);
        const timespec anHourAgo{time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        return path;
    };
    // Fits the pattern of a temporary but belongs to another user, so it must survive all the
    // saves.
    const std::string others = ".list.txt.1.2.3.tmp";
    EXPECT_EQ(chown(plant(others).c_str(), 65534, 65534), 0);
    const std::string linked = ".list.txt.1.2.4.tmp";
    // The second name gives this temporary two links, which must spare it although it belongs to
    // the caller.
    std::filesystem::create_hard_link(plant(linked), work / "second name");
    constexpr int kStale = 1000;
    for (int i = 0; i < kStale; ++i) {
        plant(".list.txt.9." + std::to_string(i) + ".5.tmp");
    }
    std::size_t left = namesIn(work).size();
    // At 256 names a save, 1000 leftovers take at least four saves. Eight leave room for the names
    // that are looked at and kept.
    for (int save = 0; save < 8; ++save) {
        ASSERT_TRUE(wrote(folder.file("list.txt")));
        const std::size_t now = namesIn(work).size();
        // Both counts are unsigned: if the folder grew, the difference would wrap round to a huge
        // number and fail the check as well.
        EXPECT_LE(left - now, 256U) << "save " << save << " looked at more names than its bound";
        left = now;
    }
    const std::vector<std::string> names = namesIn(work);
    // Sorted by byte value, so the names with a leading dot come first. What is left is the list,
    // the two spared temporaries and the second link.
    EXPECT_EQ(names, (std::vector<std::string>{others, linked, "list.txt", "second name"}))
        << names.size() << " names are left";
}

TEST(WriteLinesTest, ReportsAFullDeviceInPlace) {
    // Writes to this device fail for want of space. A save that put a regular file in its place
    // would succeed, so the failure also shows that the device itself was written to. Writes to
    // /dev/null succeed.
    EXPECT_FALSE(wrote("/dev/full"));
    EXPECT_TRUE(wrote("/dev/null"));
}

TEST(WriteLinesTest, LeavesAFileTheCallerMayNotWriteAsItWas) {
    const testing::TempFolder folder;
    folder.write("list.txt", "keep\r\n");
    const std::string path = folder.file("list.txt");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The folder lets anyone in, so that only the check of the file itself can refuse.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    const testing::UnprivilegedFileAccess unprivileged;
    if (!unprivileged.effective()) {
        GTEST_SKIP() << "running as root, whose writes no permission bit stops, and file access "
                        "cannot be made unprivileged here";
    }
    // A rename asks for write permission on the folder alone, so a replacement would go through
    // here. The save has to find out for itself that the caller may not write the old file.
    EXPECT_FALSE(wrote(path));
    EXPECT_EQ(folder.read("list.txt"), "keep\r\n");
}

TEST(WriteLinesTest, WritesInPlaceWhereTheFolderIsNotWritableButTheFileIs) {
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sealed");
    const std::filesystem::path file = folder.path() / "sealed" / "list.txt";
    folder.write("sealed/list.txt", "old content\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    // Set after the file has been planted, since the folder then takes no new names from an
    // ordinary user. That rules out a temporary and a rename, while the file itself, at 0666, can
    // still be opened for writing.
    ASSERT_EQ(chmod((folder.path() / "sealed").c_str(), 0555), 0);
    const ino_t inode = statusOf(file.string()).st_ino;
    {
        // Limited to this block, so that the checks after it run once the guard is gone.
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "running as root, whom no folder's permission bits stop, and file "
                            "access cannot be made unprivileged here";
        }
        EXPECT_TRUE(wrote(file.string()));
    }
    EXPECT_EQ(statusOf(file.string()).st_ino, inode);
    EXPECT_EQ(folder.read("sealed/list.txt"), kWritten);
}

TEST(WriteLinesTest, WritesAnotherUsersFileInAStickyFolderInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file, the folder and the writer three owners";
    }
    constexpr uid_t kWriter = 65534;
    constexpr uid_t kFileOwner = 65533;
    const testing::TempFolder folder;
    // Lets the writer, who does not own the temporary folder, pass through it to the shared one.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    std::filesystem::create_directory(folder.path() / "shared");
    // In a sticky folder a file may be renamed over by its owner, the folder's owner or a
    // privileged process. The writer is none of these, so a replacement is impossible although the
    // folder is open to everyone.
    ASSERT_EQ(chmod((folder.path() / "shared").c_str(), 01777), 0);
    const std::string file = (folder.path() / "shared" / "list.txt").string();
    folder.write("shared/list.txt", "old content\r\n");
    ASSERT_EQ(chown(file.c_str(), kFileOwner, kFileOwner), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    const ino_t inode = statusOf(file).st_ino;
    EXPECT_TRUE(wroteAs(kWriter, file));
    EXPECT_EQ(statusOf(file).st_ino, inode);
    EXPECT_EQ(statusOf(file).st_uid, kFileOwner);
    EXPECT_EQ(folder.read("shared/list.txt"), kWritten);
}

// Root may rename over any file, so a sticky folder of someone else's is no reason to give up
// the whole-file replacement.
TEST(WriteLinesTest, RootReplacesAnotherUsersFileInAnotherUsersStickyFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to write as root";
    }
    constexpr uid_t kFolderOwner = 65534;
    constexpr uid_t kFileOwner = 65533;
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "shared");
    const std::string shared = (folder.path() / "shared").string();
    // Folder, file and writer have three different owners, so neither ownership would allow the
    // rename; root's privilege alone does.
    ASSERT_EQ(chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string file = shared + "/list.txt";
    folder.write("shared/list.txt", "old content\r\n");
    ASSERT_EQ(chown(file.c_str(), kFileOwner, kFileOwner), 0);
    const ino_t inode = statusOf(file).st_ino;

    EXPECT_TRUE(wrote(file));
    EXPECT_NE(statusOf(file).st_ino, inode);
    // The new file starts out as root's, so the expected owner shows that it was given to the old
    // one's.
    EXPECT_EQ(statusOf(file).st_uid, kFileOwner);
    EXPECT_EQ(folder.read("shared/list.txt"), kWritten);
}

}  // namespace
}  // namespace skarmo::platform
