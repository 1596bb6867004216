#include "platform/files/table_turn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"
#include "support/child_process.h"
#include "support/hostile_files.h"
#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string_view> kLines = {"ours"};

LineSource ours() {
    return {kLines.size(), [](std::size_t i) { return kLines[i]; }};
}

// The lock type another open file description of `path` would meet, F_UNLCK when none.
short lockSeenFrom(const std::string& path) {
    const Descriptor other(open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(other.get(), F_OFD_GETLK, &probe) != 0) {
        return -1;
    }
    return probe.l_type;
}

TEST(TableTurnTest, LocksTheFileItselfForItsLifetime) {
    const testing::TempFolder folder;
    folder.write("table", "old\r\n");
    const std::string path = folder.file("table");
    {
        const TableTurn turn(path);
        EXPECT_TRUE(turn.held());
        EXPECT_TRUE(turn.standing());
        EXPECT_EQ(lockSeenFrom(path), F_WRLCK);
    }
    EXPECT_EQ(lockSeenFrom(path), F_UNLCK);
    EXPECT_EQ(folder.read("table"), "old\r\n");
}

TEST(TableTurnTest, AnotherHoldersLockIsWaitedForOnlyUntilTheDeadline) {
    const testing::TempFolder folder;
    folder.write("table", "old\r\n");
    const std::string path = folder.file("table");
    const Descriptor other(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct flock reading {};
    reading.l_type = F_RDLCK;
    reading.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(other.get(), F_OFD_SETLK, &reading), 0);
    const Clock::time_point start = Clock::now();
    const TableTurn turn(path, start + std::chrono::milliseconds(300));
    EXPECT_FALSE(turn.held());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300)) << "gave up too early";
}

// A turn that waited for another's turn finds the file that turn's save put in place, and
// holds that one. The save begins as the second turn does, so that the second, which only opens
// a file, nearly always opens the old one and waits.
TEST(TableTurnTest, AfterAReplacementTheWaitingTurnTakesTheNewFile) {
    const testing::TempFolder folder;
    folder.write("table", "old\r\n");
    const std::string path = folder.file("table");
    int held[2];
    int go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    testing::ChildProcess child([&] {
        close(held[0]);
        close(go[1]);
        TableTurn turn(path);
        char byte = 0;
        const bool told = write(held[1], "y", 1) == 1 && read(go[0], &byte, 1) == 1;
        return told && turn.held() && turn.writeLines(ours()).status == FileStatus::Done ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    close(held[1]);
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    ASSERT_EQ(write(go[1], "y", 1), 1);
    const TableTurn turn(path);
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(turn.held());
    EXPECT_EQ(folder.read("table"), "ours\r\n");
    EXPECT_EQ(lockSeenFrom(path), F_WRLCK) << "the lock is not on the file the name gives";
    close(held[0]);
    close(go[1]);
}

// A save checks, just before it changes anything, that the name still gives the file its turn
// began with, unchanged; when not, it writes nothing and says so.
TEST(TableTurnTest, ASaveWithinTheTurnLeavesAFileThatChangedMeanwhile) {
    struct Case {
        const char* name;
        bool existsAtFirst;
        std::function<void(const testing::TempFolder&)> change;
        std::string left;
    };
    const Case cases[] = {
        {"replaced by another save", true,
         [](const testing::TempFolder& f) {
             f.write("other", "theirs\r\n");
             fs::rename(f.path() / "other", f.path() / "table");
         },
         "theirs\r\n"},
        {"written in place by another", true,
         [](const testing::TempFolder& f) { f.write("table", "theirs, longer\r\n"); },
         "theirs, longer\r\n"},
        {"created meanwhile", false,
         [](const testing::TempFolder& f) { f.write("table", "theirs\r\n"); }, "theirs\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder folder;
        if (c.existsAtFirst) {
            folder.write("table", "old\r\n");
        }
        const std::string path = folder.file("table");
        TableTurn turn(path);
        c.change(folder);
        EXPECT_EQ(turn.writeLines(ours()).status, FileStatus::Changed);
        EXPECT_EQ(folder.read("table"), c.left);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
                  1);
    }
}

// Between the load and the save, a FIFO whose reader never reads is renamed over the table,
// which is long enough to fill the FIFO: the save writes nothing to it, and returns.
TEST(TableTurnTest, AFifoRenamedOverTheTableAfterTheLoadIsNeverWritten) {
    const testing::TempFolder folder;
    const std::string path = folder.file("table");
    folder.write("table", "old\r\n");
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0666), 0);
    const Descriptor reader(open(folder.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.valid());
    const std::vector<std::string_view> many(200000, "a line of a long table");
    const int status = testing::statusOfChild([&] {
        // A save that waited on the FIFO would be ended by the alarm.
        alarm(20);
        TableTurn turn(path);
        fs::rename(folder.path() / "fifo", path);
        const FileOutcome outcome =
            turn.writeLines({many.size(), [&many](std::size_t i) { return many[i]; }});
        return turn.held() && outcome.status == FileStatus::Changed ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    char byte = 0;
    EXPECT_EQ(read(reader.get(), &byte, 1), 0) << "the FIFO was written to";
}

TEST(TableTurnTest, ASaveOfAnUnchangedFileIsDone) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an old file" : "no file yet");
        const testing::TempFolder folder;
        if (exists) {
            folder.write("table", "old\r\n");
        }
        const std::string path = folder.file("table");
        TableTurn turn(path);
        EXPECT_EQ(turn.standing(), exists);
        EXPECT_EQ(turn.writeLines(ours()).status, FileStatus::Done);
        EXPECT_EQ(folder.read("table"), "ours\r\n");
    }
}

}  // namespace
}  // namespace skarmo::platform

namespace skarmo::platform {
namespace {

// The table's turn meets each hostile file in a child held to a little more memory than a line
// of the table's bound: what is no regular file, or passes a bound, is refused; the short lines
// and the binary bytes are a table's lines, read whole.
TEST(HostileFileTest, TheTableReadsOrRefusesEachWithinBounds) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    for (const testing::HostileFile& file : testing::hostileFiles()) {
        SCOPED_TRACE(file.what);
        const testing::TempFolder folder;
        const std::string path = file.make(folder, "table");
        const bool aTable = std::string_view(file.what) == "100,000 short lines" ||
                            std::string_view(file.what) == "binary bytes with terminal codes";
        const int status =
            testing::statusWithinBounds(TableTurn::kBounds.lineBytes + 64 * kMegabyte, [&] {
                TableTurn turn(path);
                std::size_t lines = 0;
                const FileOutcome read = turn.readLines([&lines](std::string_view) {
                    ++lines;
                    return true;
                });
                if (read.status != FileStatus::Done) {
                    return 2;
                }
                return lines == 2 || lines == testing::kHostileLines ? 0 : 1;
            });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), aTable ? 0 : 2)
            << "0: read whole; 1: lines lost; 2: refused; 6: it threw; 7: no cap";
    }
}

}  // namespace
}  // namespace skarmo::platform
