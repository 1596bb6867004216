/*
 * Checks how a StringList is written to and read from real files, including the ways this can go
 * wrong. The first tests fix the format and what a failed load or save leaves behind, on regular
 * files, links, FIFOs, directories and devices. The later ones interrupt a save or cap memory;
 * these run in child processes, because resource limits and killing signals would otherwise hit
 * the test program itself. Such a child reports through its exit code, which the parent decodes
 * before it looks at the folder. Each test works in its own temporary folder.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/files/text_file.h"
#include "support/address_space.h"
#include "support/child_process.h"
#include "support/storage_recorder.h"
#include "support/string_lists.h"
#include "support/temp_folder.h"
#include "util/string_list.h"
#include "util/truth.h"

namespace skarmo::util {
namespace {

using testing::itemsOf;
using testing::listOf;
using testing::statusOfChild;

// The items expected back are listed apart from those saved, because the trip can lose or split
// items: empty ones vanish and a line feed inside one makes two.
struct RoundTripCase {
    const char* name;
    std::vector<std::string> items;
    std::string bytes;
    std::vector<std::string> loaded;
};

TEST(StringListFileTest, SaveWritesCrLfLinesAndLoadReadsThemBack) {
    // The item with a NUL needs its length given, since a string built from the bare literal would
    // stop at the NUL.
    const std::vector<RoundTripCase> cases = {
        {"PlainItems", {"x", "y"}, "x\r\ny\r\n", {"x", "y"}},
        {"EmptyItemComesBackAbsent", {"x", "", "y"}, "x\r\n\r\ny\r\n", {"x", "y"}},
        {"LineFeedInsideSplitsTheItem", {"a\nb"}, "a\nb\r\n", {"a", "b"}},
        {"CarriageReturnInsideStays", {"a\rb"}, "a\rb\r\n", {"a\rb"}},
        {"ItemEndsAtItsFirstNul", {std::string("a\0b", 3)}, "a\r\n", {"a"}},
        {"BinaryBytes",
         {"\x01\xFF\x7F", "\xE9t\xE9"},
         "\x01\xFF\x7F\r\n\xE9t\xE9\r\n",
         {"\x01\xFF\x7F", "\xE9t\xE9"}},
    };
    for (const RoundTripCase& c : cases) {
        const testing::TempFolder folder;
        const StringList saved = listOf(c.items);
        ASSERT_EQ(saved.save(folder.file("list.txt")), kTrue) << c.name;
        EXPECT_EQ(folder.read("list.txt"), c.bytes) << c.name;
        // Starts with an item that is not in the file, to show that a load replaces the list and
        // does not append to it.
        StringList loaded = listOf({"stale"});
        EXPECT_EQ(loaded.load(folder.file("list.txt")), kTrue) << c.name;
        EXPECT_EQ(itemsOf(loaded), c.loaded) << c.name;
        // False even where the lines happen to be in order, as in x, y: a load does not look at
        // the order.
        EXPECT_EQ(loaded.isSorted(), kFalse) << c.name;
    }
}

// The file's raw bytes and the items a load must make of them.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
};

TEST(StringListFileTest, LoadTakesEveryNonEmptyLineWhateverItsEnd) {
    // Only one carriage return right before the line feed, or at the end of the file, belongs to
    // the line end; so the line \ra\r\r\n keeps its first two. The line of NUL and a is two bytes
    // long and hence not skipped, but its text ends at the NUL, which leaves an empty item.
    const std::vector<LoadCase> cases = {
        {"Empty", "", {}},
        {"LineFeedOnly", "a\nb\n", {"a", "b"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"Mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"LastLineWithoutEnd", "a\nlast", {"a", "last"}},
        {"LoneCarriageReturnAtTheEndIsDropped", "a\nb\r", {"a", "b"}},
        {"OtherCarriageReturnsStay", "\ra\r\r\n", {"\ra\r"}},
        {"EmptyLinesAreSkipped", "x\n\n\r\n\ny", {"x", "y"}},
        {"OnlyEmptyLines", "\n\r\n\n", {}},
        {"LineStartingWithNulIsAnEmptyItem", std::string("\0a\nb\n", 5), {"", "b"}},
    };
    for (const LoadCase& c : cases) {
        const testing::TempFolder folder;
        folder.write("list.txt", c.bytes);
        StringList list;
        EXPECT_EQ(list.load(folder.file("list.txt")), kTrue) << c.name;
        EXPECT_EQ(itemsOf(list), c.items) << c.name;
    }
}

TEST(StringListFileTest, LoadReadsALineOfOneMegabyte) {
    const testing::TempFolder folder;
    const std::string huge(1 << 20, 'q');
    // The last line has no end here; the save below adds one, and turns the lone line feed after
    // the long line into CR LF.
    folder.write("list.txt", "a\r\n" + huge + "\nz");
    StringList list;
    EXPECT_EQ(list.load(folder.file("list.txt")), kTrue);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", huge, "z"}));
    ASSERT_EQ(list.save(folder.file("again.txt")), kTrue);
    EXPECT_EQ(folder.read("again.txt"), "a\r\n" + huge + "\r\nz\r\n");
}

// Each makes something that is not a regular file at the list's name.
struct NotAFileCase {
    const char* name;
    // Returns void because ASSERT_EQ and GTEST_SKIP, used by these functions, leave their function
    // with a plain return.
    void (*make)(const std::string& path);
};

void makeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
}

void makeDirectory(const std::string& path) {
    std::filesystem::create_directory(path);
}

void makeDeviceNode(const std::string& path) {
    // The node of /dev/zero, which would never end.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here (needs root and a file system that "
                        "allows them)";
    }
}

// The link itself is harmless; a load has to judge what it points to.
void makeLinkToDevice(const std::string& path) {
    std::filesystem::create_symlink("/dev/zero", path);
}

const std::vector<NotAFileCase> notAFileCases = {
    {"Fifo", makeFifo},
    {"Directory", makeDirectory},
    {"DeviceNode", makeDeviceNode},
    {"LinkToDevice", makeLinkToDevice},
};

// Adds nothing to the base but the parameter, so that each kind of path is a test with a name of
// its own.
class StringListLoadFailureTest : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(StringListLoadFailureTest, FailsAtOnceAndEmptiesTheList) {
    const testing::TempFolder folder;
    const std::string path = folder.file("list.txt");
    GetParam().make(path);
    // GTEST_SKIP in the helper leaves only the helper. Without this return the test would go on
    // with no device node at the path.
    if (IsSkipped()) {
        return;
    }
    StringList list = listOf({"a", "b"});
    // Sets the sorted flag, so that the last check shows the failed load cleared it.
    list.sort();
    // A load that blocked (a FIFO without a writer) or never ended (a device) would hang
    // here until the test's time-out.
    EXPECT_EQ(list.load(path), kFalse);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.isSorted(), kFalse);
}

// The case names become part of the test names, for which googletest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(NotARegularFile, StringListLoadFailureTest,
                         ::testing::ValuesIn(notAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringListFileTest, LoadOfAMissingFileOrAnEmptyNameEmptiesTheList) {
    const testing::TempFolder folder;
    for (const std::string& name : {folder.file("missing.txt"), std::string()}) {
        StringList list = listOf({"a"});
        EXPECT_EQ(list.load(name), kFalse) << name;
        EXPECT_EQ(list.getCount(), 0) << name;
    }
}

TEST(StringListFileTest, LoadFollowsASymbolicLinkToAFile) {
    const testing::TempFolder folder;
    folder.write("real.txt", "a\r\n");
    // A relative target is resolved from the link's own folder, so the working folder does not
    // matter.
    std::filesystem::create_symlink("real.txt", folder.path() / "link.txt");
    StringList list;
    EXPECT_EQ(list.load(folder.file("link.txt")), kTrue);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a"}));
}

TEST(StringListFileTest, RefusedStorageFailsTheLoadWithAnEmptyList) {
    const testing::TempFolder folder;
    // Lines of 3, 2 and 1 characters ask for blocks of 4, 3 and 2 bytes, one more than their
    // length. The empty line asks for nothing, so the load makes four requests in all.
    folder.write("list.txt", "abc\r\n\r\nde\r\nf\r\n");
    // Declared before the list, so it is destroyed after it and still sees the list's blocks
    // released.
    testing::StorageRecorder recorder;
    StringList list;
    EXPECT_EQ(list.load(folder.file("list.txt")), kTrue);
    using testing::StorageRequest;
    // Every line's block, then the slots once, at the exact count.
    EXPECT_EQ(recorder.requests(), (std::vector<StorageRequest>{{BlockKind::Text, 4},
                                                                {BlockKind::Text, 3},
                                                                {BlockKind::Text, 2},
                                                                {BlockKind::Slots, 3}}));
    // Refusing from 0, 1 or 2 on fails the load at a text block, from 3 on at the slot array.
    for (std::size_t refused = 0; refused < 4; ++refused) {
        // The refusal counts requests since the last forget(), so each round has to start a new
        // record.
        recorder.forget();
        recorder.refuseFrom(refused);
        EXPECT_EQ(list.load(folder.file("list.txt")), kFalse) << refused;
        EXPECT_EQ(list.getCount(), 0) << refused;
        // Held blocks stay counted across forget(), so in the first round a zero here also covers
        // the items of the successful load above.
        EXPECT_EQ(recorder.heldSlotArrays(), 0U) << refused;
        EXPECT_EQ(recorder.heldTextBlocks(), 0U) << refused;
    }
}

TEST(StringListFileTest, SaveOfAnEmptyListOrWithoutANameWritesNothing) {
    const testing::TempFolder folder;
    folder.write("list.txt", "keep\n");
    // Saving an empty list fails and leaves an existing file as it was; it does not truncate it.
    EXPECT_EQ(StringList().save(folder.file("list.txt")), kFalse);
    EXPECT_EQ(StringList().save(folder.file("new.txt")), kFalse);
    EXPECT_EQ(listOf({"a"}).save(""), kFalse);
    EXPECT_EQ(folder.read("list.txt"), "keep\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "new.txt"));
}

TEST(StringListFileTest, SaveReplacesTheOldContentWholeAndLeavesNothingBeside) {
    const testing::TempFolder folder;
    folder.write("list.txt", "a much longer old content than the new one\r\n");
    EXPECT_EQ(listOf({"new"}).save(folder.file("list.txt")), kTrue);
    EXPECT_EQ(folder.read("list.txt"), "new\r\n");
    // Counts the folder's entries: exactly one means that no temporary was left next to the list.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(StringListFileTest, SaveReportsAFullDisk) {
    // On Linux every write to /dev/full fails for want of space, so this needs no disk that is
    // really full.
    EXPECT_EQ(listOf({"lost"}).save("/dev/full"), kFalse);
}

TEST(StringListFileTest, SaveNeverReplacesAFifoOrADirectory) {
    const testing::TempFolder folder;
    const std::string fifo = folder.file("fifo.txt");
    // Nobody reads this FIFO, so a save that opened it for writing in the usual way would block,
    // and one that renamed a file over it would destroy it. The checks at the end show that both
    // entries are still what they were.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::filesystem::create_directory(folder.path() / "folder.txt");
    EXPECT_EQ(listOf({"a"}).save(fifo), kFalse);
    EXPECT_EQ(listOf({"a"}).save(folder.file("folder.txt")), kFalse);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder.txt"));
}

TEST(StringListFileTest, SaveUpdatesASymbolicLinksTarget) {
    const testing::TempFolder folder;
    folder.write("real.txt", "old\r\n");
    // A rename onto the link's name would put a regular file in the link's place and leave
    // real.txt old; the checks below rule out both.
    std::filesystem::create_symlink("real.txt", folder.path() / "link.txt");
    EXPECT_EQ(listOf({"new"}).save(folder.file("link.txt")), kTrue);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.txt"));
    EXPECT_EQ(folder.read("real.txt"), "new\r\n");
}

// The iterator gives entries in no particular order, so a caller that expects more than one name
// sorts them first.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

const std::string kOldContent = "old line one\r\nold line two\r\n";

// Each line takes 51 to 53 bytes with its end, in all 52890 bytes, far more than the 4096 the size
// limit below allows.
StringList largeList() {
    StringList list;
    for (int i = 0; i < 1000; ++i) {
        list.add("a new line that the old file never held, number " + std::to_string(i));
    }
    return list;
}

// Both ways of building the new file: unnamed until it is complete, or under a temporary name.
class StringListSaveFaultTest : public ::testing::TestWithParam<bool> {};

TEST_P(StringListSaveFaultTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const testing::TempFolder folder;
    folder.write("list.txt", kOldContent);
    const std::string path = folder.file("list.txt");
    // In a child, because the lowered limit and the ignored signal would stay in force for every
    // later test in this process.
    const int status = statusOfChild([&] {
        const platform::WriteLinesSeam seam({}, GetParam());
        // By default this signal kills a process that passes its file size limit. Ignored, the
        // write fails with an error instead, which the save has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        return largeList().save(path) == kFalse ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save reported success; 2: no limit";
    EXPECT_EQ(folder.read("list.txt"), kOldContent);
    // A save that fails but lives on must clean up after itself, with a named temporary as well as
    // an unnamed one.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.txt"});
}

TEST_P(StringListSaveFaultTest, ASaveKilledBeforeTheRenameKeepsTheOldFile) {
    const testing::TempFolder folder;
    folder.write("list.txt", kOldContent);
    const std::string path = folder.file("list.txt");
    const int status = statusOfChild([&] {
        // The function given to the seam runs when the new file is written but not yet renamed, so
        // the kill comes at the last moment at which the old file must still be whole.
        const platform::WriteLinesSeam seam([] { std::raise(SIGKILL); }, GetParam());
        largeList().save(path);
        // Reached only if the kill did not come; the child then exits normally and the WIFSIGNALED
        // check fails.
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ran past the point where it was to be killed";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(folder.read("list.txt"), kOldContent);
    if (GetParam()) {
        // An unnamed file vanishes with the process; a named temporary cannot be removed by a
        // process that is killed.
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.txt"});
    }
}

// A save killed before its rename leaves its temporary; the next save removes it once it is
// old enough that no save can still be writing it, and nothing else.
TEST(StringListTemporaryTest, TheNextSaveRemovesATemporaryThatAKilledSaveLeft) {
    // ofThePattern selects a temporary left by a really killed save or a file whose name merely
    // resembles one; removed is what the next save should do with it.
    struct Case {
        const char* name;
        int ageSeconds;
        bool ofThePattern;
        bool removed;
    };
    for (const Case& c : {Case{"a temporary of two minutes", 120, true, true},
                          Case{"a temporary of a save that may still run", 0, true, false},
                          Case{"another file of a similar name", 120, false, false}}) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder folder;
        folder.write("list.txt", kOldContent);
        const std::string path = folder.file("list.txt");
        std::string left = ".list.txt.notes.tmp";
        if (c.ofThePattern) {
            const int status = statusOfChild([&] {
                // False asks for a named temporary; an unnamed file would vanish with the process
                // and leave nothing to remove.
                const platform::WriteLinesSeam seam([] { std::raise(SIGKILL); }, false);
                largeList().save(path);
                return 0;
            });
            ASSERT_TRUE(WIFSIGNALED(status));
            std::vector<std::string> names = namesIn(folder.path());
            // What is left besides the list is the temporary. Its name is taken from the folder,
            // so the test does not depend on how the name is formed.
            std::erase(names, "list.txt");
            ASSERT_EQ(names.size(), 1U) << "the killed save left no temporary";
            left = names.front();
        } else {
            folder.write(left, "notes");
        }
        // Sets the file's age by hand, so that the test need not wait two minutes.
        const timespec now{time(nullptr) - c.ageSeconds, 0};
        const timespec times[2] = {now, now};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.file(left).c_str(), times, 0), 0);

        EXPECT_EQ(listOf({"one more save"}).save(path), kTrue);
        EXPECT_EQ(folder.read("list.txt"), "one more save\r\n");
        std::vector<std::string> names = namesIn(folder.path());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"list.txt"};
        if (!c.removed) {
            // Both sides are in sorted order: a name with a leading dot, like .list.txt.notes.tmp,
            // comes before list.txt.
            expected.insert(expected.begin(), left);
        }
        EXPECT_EQ(names, expected);
    }
}

using testing::addressSpaceInUse;
using testing::kAddressSanitizer;

// Runs `body` in a child whose address space may grow by only `headroom` bytes more. Exit code
// 2: no cap could be set; 6: an exception ran out of `body`.
int statusUnderMemoryCap(std::size_t headroom, const std::function<int()>& body) {
    return statusOfChild([&] {
        // Measured in the child, so what it inherited from the parent counts as used already. With
        // 100 MB in use and 32 MB of headroom, the cap is 132 MB.
        const rlim_t cap = addressSpaceInUse() + headroom;
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            return 2;
        }
        // Turns an exception into an exit code of its own, so that the parent can tell running out
        // of memory uncaught from a wrong result.
        try {
            return body();
        } catch (...) {
            return 6;
        }
    });
}

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

TEST(StringListMemoryTest, AFileTooLargeForMemoryFailsTheLoadAndEmptiesTheList) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space cap";
    }
    const testing::TempFolder folder;
    // One line of 512 MB that takes no disk space.
    folder.write("huge.txt", "");
    // The added bytes read as NULs with no line feed among them, hence the single line.
    std::filesystem::resize_file(folder.path() / "huge.txt", 512 * kMegabyte);
    // The line is four times the headroom, so a load cannot hold it, while small allocations still
    // succeed.
    const int status = statusUnderMemoryCap(128 * kMegabyte, [&] {
        // Starts with an item, so a count of 0 shows that the failed load emptied the list.
        StringList list = listOf({"kept until the load"});
        return list.load(folder.file("huge.txt")) == kFalse && list.getCount() == 0 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the load did not fail; 2: no cap; 6: it threw";
}

// The lines go to the file from the items themselves, in chunks, with no copy of the content.
TEST(StringListMemoryTest, AListWhoseCopyDoesNotFitInMemoryIsSavedWhole) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space cap";
    }
    const testing::TempFolder folder;
    folder.write("list.txt", kOldContent);
    StringList list;
    std::string expected;
    // Makes 192 MB of items before the child starts, so they count as in use. The 32 MB of
    // headroom do not hold a copy of even one item.
    for (int i = 0; i < 3; ++i) {
        list.add(std::string(64 * kMegabyte, static_cast<char>('a' + i)));
        expected += list.getItem(i) + "\r\n";
    }
    const int status = statusUnderMemoryCap(
        32 * kMegabyte, [&] { return list.save(folder.file("list.txt")) == kTrue ? 0 : 1; });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save failed; 2: no cap; 6: it threw";
    // Not EXPECT_EQ, which on a failure would try to print both contents of 192 MB.
    EXPECT_TRUE(folder.read("list.txt") == expected) << "the file is not the list";
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.txt"});
}

// Comparing upper-cases each byte as it is read: two items of 64 MB are sorted, found and
// compared with a list that differs in letter case alone, in a few megabytes beyond the lists.
TEST(StringListMemoryTest, SortFindAndEqualsNeedNoMemoryBeyondTheLists) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space cap";
    }
    StringList list;
    StringList upper;
    const std::string low(64 * kMegabyte, 'b');
    const std::string high(64 * kMegabyte, 'c');
    // The greater item goes in first, so the list starts out of order and the sort has work to do.
    for (const std::string* item : {&high, &low}) {
        list.add(*item);
    }
    upper.add(std::string(64 * kMegabyte, 'C'));
    upper.add(std::string(64 * kMegabyte, 'B'));
    // Made outside the capped child, since it alone is eight times the headroom. It is in upper
    // case while the list holds lower case, so finding it needs the comparison without case.
    const std::string key(64 * kMegabyte, 'B');
    const int status = statusUnderMemoryCap(8 * kMegabyte, [&] {
        // Asked before the sort, while both lists still hold their c item first.
        if (list.equals(upper) != kTrue) {
            return 1;
        }
        list.sort();
        int index = -1;
        // Found at 0 only when the sort put the lesser item first.
        return list.find(key, index) == kTrue && index == 0 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a wrong result; 2: no cap; 6: it threw";
}

// Without the memory for its keys, the sort still orders the list, in place.
TEST(StringListMemoryTest, ASortWithoutMemoryForItsKeysStillSorts) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space cap";
    }
    // For about a million items, 2 MB of headroom are two bytes an item, too little for an array
    // of keys.
    constexpr int kItems = 1 << 20;
    const testing::TempFolder folder;
    std::string lines;
    for (int i = 0; i < kItems; ++i) {
        // Runs from z down to a and starts over: item 25 is a, item 26 is z again. The list is
        // thus far from sorted and full of duplicates.
        lines += static_cast<char>('z' - i % 26);
        lines += '\n';
    }
    folder.write("list.txt", lines);
    StringList list;
    ASSERT_EQ(list.load(folder.file("list.txt")), kTrue);
    const int status = statusUnderMemoryCap(2 * kMegabyte, [&] {
        list.sort();
        for (int i = 1; i < list.getCount(); ++i) {
            // Equal neighbours are fine. All items are lower-case letters, so a plain comparison
            // agrees with one that ignores case.
            if (list.itemText(i - 1) > list.itemText(i)) {
                return 1;
            }
        }
        // The count is checked too, since a sort that lost items could still leave the rest in
        // order.
        return list.getCount() == kItems && list.isSorted() == kTrue ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not sorted; 2: no cap; 6: it threw";
}

// Runs each save fault test twice; true builds the new file unnamed, false under a temporary name.
INSTANTIATE_TEST_SUITE_P(Temporaries, StringListSaveFaultTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace skarmo::util
