#include "game/high_scores.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "support/address_space.h"
#include "support/child_process.h"
#include "support/game_fixture.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Each line followed by CR LF, as the table is saved.
std::string crlf(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// `count` entries best first: scores best, best - 10, ... on levels 1, 2, ...
Lines bestFirst(int count, std::int32_t best) {
    // Levels wrap after 100 entries: index 99 gets level 100 and index 100 gets level 1 again.
    // Scores differ by 10, so no two entries tie and the expected order never hangs on the level.
    Lines lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(highScoreEntry(best - 10 * i, 1 + i % 100));
    }
    return lines;
}

// The table the last game recorded, as the run would hold it.
HighScores shown;

Lines listed() {
    Lines lines;
    for (int i = 0; i < shown.lines.getCount(); ++i) {
        lines.push_back(shown.lines.getItem(i));
    }
    return lines;
}

void record(std::int32_t points, std::int32_t atLevel) {
    Game game;
    game.score = points;
    game.level = atLevel;
    recordHighScore(shown, game);
}

TEST(HighScoreEntryTest, LaysOutScoreAndLevelRightJustifiedIn28Bytes) {
    struct Case {
        std::int32_t score;
        std::int32_t level;
        std::string line;
    };
    // The label, a ten-character score, the second label and a three-character level make 7 + 10 +
    // 8 + 3 = 28 bytes. The largest 32-bit score has exactly ten digits, so it fills its field
    // without widening the line.
    for (const Case& c :
         {Case{1234, 12, "Score:       1234 Level:  12"},
          Case{610, 101, "Score:        610 Level: 101"},
          Case{5, 1, "Score:          5 Level:   1"},
          Case{std::numeric_limits<std::int32_t>::max(), 100, "Score: 2147483647 Level: 100"}}) {
        EXPECT_EQ(highScoreEntry(c.score, c.level), c.line);
        EXPECT_EQ(c.line.size(), 28U);
    }
}

// Each test in a fresh working folder of its own.
class HighScoresTest : public ::testing::Test {
protected:
    std::string stored() const { return folder.read(kHighScoreFile); }
    void store(const Lines& lines) const { folder.write(kHighScoreFile, crlf(lines)); }
    bool fileExists() const { return fs::exists(folder.path() / kHighScoreFile); }

    testing::TempFolder folder;
    testing::WorkingFolder inFolder{folder.path()};
};

TEST_F(HighScoresTest, TheFirstPositiveScoreCreatesTheFileWithOneLine) {
    record(5, 1);
    EXPECT_EQ(stored(), "Score:          5 Level:   1\r\n");
    EXPECT_EQ(listed(), Lines{"Score:          5 Level:   1"});
}

TEST_F(HighScoresTest, NoPointsEnterNothingAndLeaveTheStoredLinesInFileOrder) {
    // Zero and a negative score are both taken as no points. The file is removed at the start of
    // each round because the first one leaves its unsorted table behind.
    for (const std::int32_t points : {0, -7}) {
        SCOPED_TRACE(points);
        fs::remove(folder.path() / kHighScoreFile);
        record(points, 3);
        EXPECT_FALSE(fileExists());
        EXPECT_EQ(listed(), Lines{});

        // The lower score stands first on purpose: a sort during the load or a save would swap the
        // two lines and show up in the checks below.
        const Lines unsorted = {highScoreEntry(20, 2), highScoreEntry(900, 9)};
        store(unsorted);
        record(points, 3);
        EXPECT_EQ(stored(), crlf(unsorted));
        EXPECT_EQ(listed(), unsorted);
    }
}

TEST_F(HighScoresTest, AScoreBelowAFullTableLeavesTheFileAsItWasAndIsNotShown) {
    const Lines full = bestFirst(highScoreLimit, 1000);
    store(full);
    // The last entry scores 1000 - 10 * (highScoreLimit - 1), which stays above 5 for any limit up
    // to 100, so the new entry sorts last and is the one cut.
    record(5, 40);
    EXPECT_EQ(stored(), crlf(full));
    EXPECT_EQ(listed(), full);
}

TEST_F(HighScoresTest, ANewBestStandsFirstAndTheFormerLastOfAFullTableGoes) {
    const Lines full = bestFirst(highScoreLimit, 1000);
    store(full);
    record(5000, 7);
    Lines expected = {highScoreEntry(5000, 7)};
    // The table was full, so putting one entry in front pushes out exactly one: all the old lines
    // but the last follow the new best.
    expected.insert(expected.end(), full.begin(), full.end() - 1);
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(stored(), crlf(expected));
}

TEST_F(HighScoresTest, TheTableHoldsFiftySevenEntries) {
    // The lowest of these scores 1000 - 550 = 450, so an entry of 5 lands in 57th place without
    // disturbing the others.
    const Lines fiftySix = bestFirst(56, 1000);
    store(fiftySix);
    record(5, 40);
    Lines expected = fiftySix;
    expected.push_back(highScoreEntry(5, 40));
    EXPECT_EQ(listed(), expected) << "the 57th entry is kept";
    EXPECT_EQ(stored(), crlf(expected));

    // This starts from the file saved by the call before. The entry of 4 would be the 58th, below
    // the 5, and is dropped again, leaving both list and file unchanged.
    record(4, 40);
    EXPECT_EQ(listed(), expected) << "a 58th entry below the others goes";
    EXPECT_EQ(stored(), crlf(expected));
}

TEST_F(HighScoresTest, EqualScoresPutTheHigherLevelFirst) {
    // The order follows from comparing the lines as text, highest first. With equal scores the
    // padded levels decide: a digit sorts above a space, so " 12" beats "  7", which beats "  3".
    store({highScoreEntry(50, 3)});
    record(50, 12);
    record(50, 7);
    EXPECT_EQ(listed(),
              (Lines{highScoreEntry(50, 12), highScoreEntry(50, 7), highScoreEntry(50, 3)}));
}

TEST_F(HighScoresTest, MoreDigitsAreMoreAndOtherLinesTakeTheirPlaceByText) {
    // Upper-cased, "zebra" sorts after the entries and "apple" before them.
    store({"apple", highScoreEntry(9, 1), "zebra"});
    // Ten beats nine only because scores are right-justified: the 1 of "10" stands where the line
    // for 9 still has a space. Without the padding, text order would put 9 above 10.
    record(10, 2);
    EXPECT_EQ(listed(), (Lines{"zebra", highScoreEntry(10, 2), highScoreEntry(9, 1), "apple"}));
}

TEST_F(HighScoresTest, ATableOfSixtyLinesLosesOnlyItsLowestLineEachGame) {
    const Lines sixty = bestFirst(60, 2000);
    store(sixty);
    record(1500, 9);
    EXPECT_EQ(shown.lines.getCount(), 60);
    record(10, 9);
    EXPECT_EQ(shown.lines.getCount(), 60);
    const Lines shown = listed();
    EXPECT_EQ(stored(), crlf(shown));
    EXPECT_EQ(shown.front(), sixty.front());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), highScoreEntry(1500, 9)), 1);
}

TEST_F(HighScoresTest, OtherLineEndsAndEmptyLinesAreRewrittenWithCarriageReturnLineFeed) {
    const std::string high = highScoreEntry(300, 3);
    const std::string low = highScoreEntry(100, 1);
    const std::string added = highScoreEntry(200, 2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case holds the same two entries, so one expected result serves all four: the added 200
    // between 300 and 100, no empty lines, and CR LF at every end, including a last line that had
    // none.
    for (const Case& c : {Case{"line feeds alone", high + "\n" + low + "\n"},
                          Case{"mixed ends", high + "\r\n" + low + "\n"},
                          Case{"empty lines", "\n" + high + "\r\n\r\n\n" + low + "\r\n\n"},
                          Case{"no end on the last line", low + "\n" + high}}) {
        SCOPED_TRACE(c.name);
        folder.write(kHighScoreFile, c.bytes);
        record(200, 2);
        EXPECT_EQ(stored(), crlf({high, added, low}));
    }
}

TEST_F(HighScoresTest, BinaryBytesAndLongLinesNeitherHangNorCrash) {
    const std::string longLine(300000, '7');
    const std::string binary = "\x01\xFF\xFE\x7F bytes";
    // The explicit length keeps the zero byte inside "x\0y"; a plain literal would stop at it. The
    // last line ends in two carriage returns, of which only the one next to the line feed belongs
    // to the line end.
    folder.write(kHighScoreFile, binary + "\r\n" + longLine + "\n\n" + std::string("x\0y", 3) +
                                     "\r\n" + highScoreEntry(40, 4) + "\r\r\n");
    record(50, 5);
    const Lines shown = listed();
    // The lines are looked up by content, since where raw bytes sort isn't what this test settles.
    // Only the two real entries are checked for order.
    EXPECT_NE(std::find(shown.begin(), shown.end(), highScoreEntry(50, 5)), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), longLine), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), binary), shown.end());
    EXPECT_EQ(stored(), crlf(shown));
    const auto bestIndex = std::find(shown.begin(), shown.end(), highScoreEntry(50, 5));
    // The extra carriage return stays part of the line, so the entry is found only with "\r"
    // appended.
    const auto lowerIndex = std::find(shown.begin(), shown.end(), highScoreEntry(40, 4) + "\r");
    EXPECT_LT(bestIndex, lowerIndex);
}

TEST_F(HighScoresTest, AFileOfSeveralMegabytesIsSortedTrimmedByOneAndSaved) {
    // 150000 entries, given worst first: 4.5 MB of short lines, the most lines for the size.
    constexpr int kLines = 150000;
    Lines lines;
    for (std::int32_t i = 1; i <= kLines; ++i) {
        lines.push_back(highScoreEntry(i, 1 + i % 100));
    }
    store(lines);
    ASSERT_GT(fs::file_size(folder.path() / kHighScoreFile), 4'000'000U);
    record(200000, 50);
    ASSERT_EQ(shown.lines.getCount(), kLines);
    EXPECT_EQ(shown.lines.getItem(0), highScoreEntry(200000, 50));
    EXPECT_EQ(shown.lines.getItem(1), lines.back());
    EXPECT_EQ(shown.lines.getItem(kLines - 1), lines[1]);
    std::vector<std::string> expected(lines.begin() + 1, lines.end());
    expected.push_back(highScoreEntry(200000, 50));
    std::sort(expected.begin(), expected.end(), std::greater<>());
    // Compared whole: a line-by-line difference of 150000 lines would not fit in memory.
    EXPECT_TRUE(stored() == crlf(expected)) << "the saved file is not the sorted table";
}

TEST_F(HighScoresTest, ALinkedFileIsUpdatedThroughTheLink) {
    fs::create_directory(folder.path() / "kept");
    folder.write("kept/scores", crlf({highScoreEntry(70, 7)}));
    fs::create_symlink(folder.path() / "kept" / "scores", folder.path() / kHighScoreFile);
    record(80, 8);
    // A save that put a new file in place of the name would turn the link into a regular file and
    // leave the old table in `kept`. Both the link and its target are therefore checked.
    EXPECT_TRUE(fs::is_symlink(folder.path() / kHighScoreFile));
    EXPECT_EQ(folder.read("kept/scores"), crlf({highScoreEntry(80, 8), highScoreEntry(70, 7)}));
}

struct StandIn {
    const char* name;
    // Makes `path` something that is not a regular file; false when this system refuses.
    std::function<bool(const fs::path&)> make;
    fs::file_type type;

    // GoogleTest finds this function by argument-dependent lookup and prints the case's name
    // instead of the raw bytes of the struct.
    friend void PrintTo(const StandIn& c, std::ostream* out) { *out << c.name; }
};

class NotARegularFileTest : public HighScoresTest, public ::testing::WithParamInterface<StandIn> {};

TEST_P(NotARegularFileTest, IsLeftAsItWasAndTheTableShowsTheNewEntryAlone) {
    const fs::path path = folder.path() / kHighScoreFile;
    // Making a device node usually takes privileges the test run may lack, so a refusal skips the
    // case instead of failing it.
    if (!GetParam().make(path)) {
        GTEST_SKIP() << "this system does not let the test make a " << GetParam().name;
    }
    record(60, 6);
    // symlink_status() looks at the name itself without opening it, so the check can't block on
    // the FIFO or read from the device.
    EXPECT_EQ(fs::symlink_status(path).type(), GetParam().type);
    EXPECT_EQ(listed(), Lines{highScoreEntry(60, 6)});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, NotARegularFileTest,
    ::testing::Values(
        StandIn{"Directory", [](const fs::path& p) { return fs::create_directory(p); },
                fs::file_type::directory},
        StandIn{"Fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0666) == 0; },
                fs::file_type::fifo},
        // A zero device: read as a file, it would never end.
        StandIn{
            "Device",
            [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
            fs::file_type::character}),
    [](const auto& info) { return info.param.name; });

TEST_F(HighScoresTest, AFileThatCannotBeReadKeepsItsEntries) {
    const std::string kept = crlf(bestFirst(3, 100));
    folder.write(kHighScoreFile, kept);
    // Writable but not readable, in a folder open to everyone: only the rule keeps the file
    // from being replaced.
    fs::permissions(folder.file(kHighScoreFile),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    fs::permissions(folder.path(), fs::perms::all);
    {
        // The guard lives only in this inner block, so the content is read back after its
        // destructor has run.
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "as root, permission bits cannot make a file unreadable here";
        }
        record(500, 5);
    }
    EXPECT_EQ(stored(), kept);
    // None of the three kept entries could be read, so the list holds the new one alone even
    // though the file still has them.
    EXPECT_EQ(listed(), Lines{highScoreEntry(500, 5)});
}

TEST_F(HighScoresTest, AFileThePlayerMayNotWriteKeepsItsContent) {
    const std::string kept = crlf(bestFirst(3, 100));
    folder.write(kHighScoreFile, kept);
    fs::permissions(folder.file(kHighScoreFile),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // With the folder open to everyone, replacing the file by a rename would be allowed. The
    // file's own read-only mode has to be what stops the save.
    fs::permissions(folder.path(), fs::perms::all);
    {
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "as root, permission bits cannot make a file read-only here";
        }
        record(500, 5);
    }
    EXPECT_EQ(stored(), kept);
    // Unlike the unreadable file, this one loads, so 500 is ranked against the old entries and
    // stands first in the list although nothing is saved.
    EXPECT_EQ(listed().front(), highScoreEntry(500, 5)) << "the table still shows the entry";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(HighScoresTest, GamesEndingAtOnceInOneFolderAllKeepTheirEntries) {
    constexpr int kPlayers = 8;
    constexpr int kRounds = 5;
    Lines expected;
    for (int round = 0; round < kRounds; ++round) {
        int startLine[2];
        ASSERT_EQ(pipe(startLine), 0);
        std::vector<testing::ChildProcess> players;
        for (int player = 0; player < kPlayers; ++player) {
            // Every player in every round gets a score of its own, from 1000 up to 1000 + 37 * 39
            // = 2443. The 40 entries stay under the limit of 57, so none may be missing at the
            // end.
            const std::int32_t points = 1000 + 37 * (round * kPlayers + player);
            const std::int32_t atLevel = 1 + player;
            expected.push_back(highScoreEntry(points, atLevel));
            players.emplace_back([&] {
                // A read from the pipe reports its end only when no write end is open anywhere.
                // Each child inherits a copy of it and must close that copy, or the players would
                // wait forever.
                close(startLine[1]);
                char go = 0;
                // Every player starts the moment the parent closes the line.
                const bool started = read(startLine[0], &go, 1) == 0;
                record(points, atLevel);
                return started ? 0 : 1;
            });
            ASSERT_TRUE(players.back().started());
        }
        close(startLine[0]);
        // This closes the parent's write end, after every child has been created, and lets the
        // waiting reads return 0 together.
        close(startLine[1]);
        for (testing::ChildProcess& player : players) {
            EXPECT_EQ(player.exitCode(), 0);
        }
    }
    std::sort(expected.begin(), expected.end(), std::greater<>());
    // If two players read the same table and saved one after the other, the later save would wipe
    // out the earlier entry. A full match shows that each load and save ran as one step.
    EXPECT_EQ(stored(), crlf(expected));
    Lines names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Forty saves must leave the table as the only file, with no lock or temporary files next to
    // it.
    EXPECT_EQ(names, Lines{kHighScoreFile});
}

// A backend whose lock stands for one shared elsewhere: taking it brings in the table another
// program saved meanwhile, and releasing it notes what this program leaves for the next holder.
class SharedTableBackend : public platform::HeadlessBackend {
public:
    // Keeps a reference to the folder, so the folder must outlive the backend, while the table to
    // bring in is held by value.
    SharedTableBackend(const testing::TempFolder& folder, std::string broughtIn)
        : folder_(folder), broughtIn_(std::move(broughtIn)) {}

    std::unique_ptr<platform::HeldLock> lockWorkingFolder() override {
        ++locksTaken;
        return std::make_unique<Turn>(*this);
    }

    int locksTaken = 0;
    // The file's bytes at the moment the lock was given up, which can differ from its final
    // content if something is saved later.
    std::string leftAtRelease;

private:
    // One holding of the lock. Its constructor overwrites the table and its destructor reads it,
    // so its lifetime marks exactly what happens under the lock. It refers back to the backend,
    // which must still exist when it's destroyed.
    class Turn : public platform::HeldLock {
    public:
        explicit Turn(SharedTableBackend& backend) : backend_(backend) {
            backend_.folder_.write(kHighScoreFile, backend_.broughtIn_);
        }
        ~Turn() override { backend_.leftAtRelease = backend_.folder_.read(kHighScoreFile); }
        bool held() const override { return true; }

    private:
        SharedTableBackend& backend_;
    };

    const testing::TempFolder& folder_;
    std::string broughtIn_;
};

TEST_F(HighScoresTest, TheTableIsReadAfterTheBackendsLockIsTakenAndSavedBeforeItGoes) {
    store({highScoreEntry(10, 1)});
    // The 900 is in the file only once the lock is taken. A table read before that would hold just
    // the 10, and the 900 would be missing from the result.
    const Lines meanwhile{highScoreEntry(900, 9), highScoreEntry(10, 1)};
    SharedTableBackend backend(folder, crlf(meanwhile));
    // Declared after `backend`, so the scope ends before the backend it refers to is destroyed.
    const platform::BackendScope scope(backend);
    record(500, 5);
    const std::string expected =
        crlf({highScoreEntry(900, 9), highScoreEntry(500, 5), highScoreEntry(10, 1)});
    EXPECT_EQ(backend.locksTaken, 1);
    // A save made after the release would leave the 500 out of these bytes even if the final file
    // were right, which is why both are compared.
    EXPECT_EQ(backend.leftAtRelease, expected);
    EXPECT_EQ(stored(), expected);
}

using testing::addressSpaceInUse;
using testing::kAddressSanitizer;

// Lowers only the soft limit and asks for an unlimited hard one, so the cap can be raised again
// step by step. It binds the whole calling process, and it returns false if the system refuses.
bool capAddressSpace(std::size_t bytes) {
    const rlimit limit{bytes, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Two lines of about 120 MB under an address-space cap a little above what their load needs:
// sorting them needs no copy of either, and the save streams them from the list.
TEST_F(HighScoresTest, TwoHugeLinesAreSortedAndSavedInLittleMoreMemoryThanTheirLoad) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space cap";
    }
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const std::string first(120 * kMegabyte, 'a');
    const std::string second(120 * kMegabyte, 'b');
    store({first, second});
    const int status = testing::statusOfChild([&] {
        util::StringList lines;
        // The least cap, in steps of 64 MB, under which the load succeeds.
        const std::size_t inUse = addressSpaceInUse();
        std::size_t headroom = first.size() + second.size();
        while (capAddressSpace(inUse + headroom) && lines.load(kHighScoreFile) != -1) {
            headroom += 64 * kMegabyte;
        }
        lines.clear();
        if (!capAddressSpace(inUse + headroom + 64 * kMegabyte)) {
            return 2;
        }
        // Too large for the game's table, such lines are still the string list's by name.
        try {
            if (lines.load(kHighScoreFile) != -1) {
                _exit(1);
            }
            lines.add(highScoreEntry(700, 7));
            lines.setAscending(0);
            lines.sort();
            if (lines.save(kHighScoreFile) != -1) {
                _exit(1);
            }
        } catch (...) {
            return 6;
        }
        return lines.getCount() == 3 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the table lost a line; 2: no cap; 6: it threw";
    EXPECT_TRUE(stored() == crlf({highScoreEntry(700, 7), second, first}))
        << "the file is not the sorted table";
}

// Past a gigabyte, or with a line of over a megabyte, a file is no table: it is left alone and
// the game says so, having read nothing of a file too large.
TEST_F(HighScoresTest, AFileTooLargeToBeATableIsLeftAloneAndSaidSo) {
    constexpr std::uintmax_t kMegabyte = std::uintmax_t{1} << 20;
    struct Case {
        const char* name;
        std::string start;
        std::uintmax_t size;
    };
    // A size of 0 means the file stays as written. Otherwise it's stretched to that size, and the
    // test can't compare its content without reading all 8 GB.
    const Case cases[] = {
        {"8 GB, nearly all of it a hole", crlf({highScoreEntry(10, 1)}), 8192 * kMegabyte},
        {"a line one byte over a megabyte",
         crlf({highScoreEntry(10, 1), std::string(kMegabyte + 1, 'x')}), 0},
        {"a line of a megabyte, then one over",
         crlf({std::string(kMegabyte, 'y'), std::string(kMegabyte + 1, 'x')}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(kHighScoreFile, c.start);
        if (c.size != 0) {
            fs::resize_file(folder.path() / kHighScoreFile, c.size);
        }
        // Taken after the stretching, so the later check compares the size just before and just
        // after the game.
        const std::uintmax_t size = fs::file_size(folder.path() / kHighScoreFile);
        ::testing::internal::CaptureStderr();
        const auto began = std::chrono::steady_clock::now();
        record(50, 5);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "skarmo: the high-score table was left alone: shiscore.dat: too large to be a "
                  "table\n");
        EXPECT_EQ(listed(), Lines{highScoreEntry(50, 5)});
        EXPECT_EQ(fs::file_size(folder.path() / kHighScoreFile), size);
        if (c.size == 0) {
            EXPECT_TRUE(stored() == c.start) << "the file changed";
        }
        // A bound on time stands in for the claim that a file too large isn't read: going through
        // 8 GB would take far longer than a refusal by size.
        EXPECT_LT(took.count(), 5.0);
    }
}

// The table on a headless screen, from the lines of a file, shown after a game without points.
class HighScoresScreenTest : public testing::GameFixture {
protected:
    void showFromFile(const Lines& lines) {
        if (!lines.empty()) {
            folder.write(kHighScoreFile, crlf(lines));
        }
        record(0, 1);
        backend.type("k");
        showHighScores(shown);
    }

    testing::TempFolder folder;
    testing::WorkingFolder inFolder{folder.path()};
};

TEST_F(HighScoresScreenTest, WithoutAFileTheHeadingStandsAloneInWhiteOnBlack) {
    // Colours other than white on black are set first, so the colours checked below must come from
    // showHighScores() itself.
    platform::setColours(0xFF0000FF, 0xFF00FF00);
    showFromFile({});
    const testing::Screen shown = live();
    // The 33 spaces put the heading's first letter in column 34, and its eleven letters end in
    // column 44, the two cells checked next. The 59 newlines separate 60 rows.
    EXPECT_EQ(shown.dump(), std::string(33, ' ') + "High Scores" + std::string(59, '\n'));
    for (const int column : {34, 44}) {
        EXPECT_EQ(shown.cell(1, column).foreground, platform::kWhite);
        EXPECT_EQ(shown.cell(1, column).background, platform::kBlack);
    }
    EXPECT_EQ(platform::pollKey(), "k") << "the key that ended the wait stays queued";
}

TEST_F(HighScoresScreenTest, EntriesStandOnePerRowBelowTheHeading) {
    for (const int count : {1, highScoreLimit}) {
        SCOPED_TRACE(count);
        platform::clearScreen();
        const Lines lines = bestFirst(count, 9000);
        showFromFile(lines);
        const testing::Screen shown = live();
        EXPECT_EQ(shown.text(1, 34, 11), "High Scores");
        for (int i = 0; i < count; ++i) {
            // Entry 0 stands on row 2, below the heading. Its 28 characters and 52 blanks make up
            // the full 80 columns, so leftovers beside an entry would be noticed.
            EXPECT_EQ(shown.row(i + 2), lines[static_cast<std::size_t>(i)] + std::string(52, ' '));
        }
        for (int row = count + 2; row <= 60; ++row) {
            EXPECT_EQ(shown.row(row), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(shown.cell(count + 1, 1).foreground, platform::kWhite);
        EXPECT_EQ(platform::pollKey(), "k");
    }
}

TEST_F(HighScoresScreenTest, FiftyNineEntriesFillTheGridWithoutScrolling) {
    const Lines lines = bestFirst(59, 9000);
    showFromFile(lines);
    const testing::Screen shown = live();
    EXPECT_EQ(shown.text(1, 34, 11), "High Scores");
    EXPECT_EQ(shown.text(2, 1, 28), lines.front());
    EXPECT_EQ(shown.text(60, 1, 28), lines.back());
    // Heading and entries fill rows 1 to 60. The cursor is already past the grid, yet nothing has
    // scrolled, so the scroll comes only with the next output.
    EXPECT_EQ(platform::textRow(), 61) << "the cursor waits below the last row";
}

TEST_F(HighScoresScreenTest, SixtyEntriesScrollTheHeadingAway) {
    const Lines lines = bestFirst(60, 9000);
    showFromFile(lines);
    const testing::Screen shown = live();
    for (int row = 1; row <= 60; ++row) {
        // With the heading there are 61 rows for a grid of 60, so everything moves up by one and
        // entry 0 takes the heading's place on row 1.
        EXPECT_EQ(shown.text(row, 1, 28), lines[static_cast<std::size_t>(row - 1)]);
    }
    EXPECT_EQ(shown.dump().find("High Scores"), std::string::npos);
}

TEST_F(HighScoresScreenTest, ATallTableShowsWhatScrollingRowByRowLeaves) {
    const std::string wide(80, 'w');
    const std::string longer = std::string(170, 'l') + "end";
    struct Case {
        const char* name;
        Lines lines;
    };
    // Puts three long lines before entry `at`. The first fills the 80 columns exactly, the second
    // has 173 characters and wraps as 80 + 80 + 13, and the third is exactly two rows' worth.
    const auto withLongLines = [&](int at) {
        Lines lines = bestFirst(150, 9000);
        lines.insert(lines.begin() + at, {wide, longer, wide + wide});
        return lines;
    };
    // The heading counts as a row: 1 + 118 - 60 = 59 rows scroll away in the first case and 60, a
    // whole screen, in the second.
    const std::vector<Case> cases = {
        {"59 rows scrolled", bestFirst(118, 9000)},
        {"60 rows scrolled", bestFirst(119, 9000)},
        {"the first row shown inside a long line", withLongLines(90)},
        {"long lines scrolled away whole", withLongLines(3)},
    };
    backend.keepFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen that scrolling pushes away: it must not show through.
        platform::setColours(0xFFFF0000, 0xFF0000FF);
        platform::clearScreen();
        showFromFile(c.lines);
        // The frame and the cursor position are copied now, because the reference drawing below
        // overwrites both.
        const std::vector<std::uint32_t> shown = backend.completedFrame();
        const int row = platform::textRow();
        const int column = platform::textColumn();
        EXPECT_EQ(platform::pollKey(), "k");

        // Builds the reference the plain way: the same coloured screen, then the heading and every
        // line printed in turn, with the platform scrolling as it goes.
        platform::setColours(0xFFFF0000, 0xFF0000FF);
        platform::clearScreen();
        platform::setColours(platform::kWhite, platform::kBlack);
        platform::setTextPosition(1, 34);
        platform::printLine("High Scores");
        for (const std::string& line : c.lines) {
            platform::printLine(line);
        }
        // The text is compared first for a readable failure; the pixel comparison then covers
        // colours as well.
        EXPECT_EQ(testing::Screen(shown).dump(), testing::Screen(backend.completedFrame()).dump());
        EXPECT_TRUE(shown == backend.completedFrame()) << "the pixels differ";
        EXPECT_EQ(row, platform::textRow());
        EXPECT_EQ(column, platform::textColumn());
    }
}

// A save that did not happen is said in the row below the entries, in the words of the line on
// standard error, and the entries stand where they always do.
TEST_F(HighScoresScreenTest, AnEntryNotSavedIsSaidInTheRowBelowTheEntries) {
    struct Case {
        const char* name;
        int entries;
        // Makes the save fail while it lasts.
        std::function<void(const std::function<void()>& record)> failing;
        std::string told;
        std::string row;
    };
    const auto readLocked = [this](const std::function<void()>& record) {
        // A read lock of another open file description, as any reader of the table may hold.
        const int reader = open(folder.file(kHighScoreFile).c_str(), O_RDONLY);
        ASSERT_GE(reader, 0);
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &whole), 0);
        record();
        close(reader);
    };
    const auto tooLargeToWrite = [this](const std::function<void()>& record) {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        limit.rlim_cur = fs::file_size(folder.file(kHighScoreFile)) + 10;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        record();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    };
    const Case cases[] = {
        {"a busy table", 3, readLocked,
         "skarmo: the high-score table is busy: shiscore.dat: a lock on it is held by another "
         "program\n",
         "The high-score table is busy: a lock on it is held by another program"},
        {"a busy full table", highScoreLimit, readLocked,
         "skarmo: the high-score table is busy: shiscore.dat: a lock on it is held by another "
         "program\n",
         "The high-score table is busy: a lock on it is held by another program"},
        {"a failed write", 40, tooLargeToWrite,
         "skarmo: the high-score table was not saved: shiscore.dat: File too large\n",
         "The high-score table was not saved: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::clearScreen();
        const Lines kept = bestFirst(c.entries, 9000);
        folder.write(kHighScoreFile, crlf(kept));
        ::testing::internal::CaptureStderr();
        c.failing([] {
            Game game;
            game.score = 100000;
            game.level = 50;
            recordHighScore(shown, game,
                            std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told);
        EXPECT_EQ(folder.read(kHighScoreFile), crlf(kept)) << "nothing was saved";
        backend.type("k");
        showHighScores(shown);
        const testing::Screen screen = live();
        EXPECT_EQ(screen.text(1, 34, 11), "High Scores");
        EXPECT_EQ(screen.text(2, 1, 28), highScoreEntry(100000, 50)) << "shown, not kept";
        const int entries = c.entries == highScoreLimit ? highScoreLimit : c.entries + 1;
        for (int i = 1; i < entries; ++i) {
            EXPECT_EQ(screen.text(i + 2, 1, 28), kept[static_cast<std::size_t>(i - 1)]);
        }
        const int below = entries + 2;
        EXPECT_EQ(screen.row(below), c.row + std::string(80 - c.row.size(), ' '));
        for (int row = below + 1; row <= 60; ++row) {
            EXPECT_EQ(screen.row(row), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(screen.cell(below, 1).foreground, platform::kWhite);
        EXPECT_EQ(platform::pollKey(), "k");
    }
}

TEST_F(HighScoresScreenTest, AnEntryKeptOrNoneToKeepAddsNoRow) {
    for (const std::int32_t points : {0, 70}) {
        SCOPED_TRACE(points);
        platform::clearScreen();
        const Lines kept = bestFirst(3, 900);
        folder.write(kHighScoreFile, crlf(kept));
        ::testing::internal::CaptureStderr();
        record(points, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(shown.notSaved, "");
        backend.type("k");
        showHighScores(shown);
        const int rows = points > 0 ? 4 : 3;
        for (int row = rows + 2; row <= 60; ++row) {
            EXPECT_EQ(live().row(row), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(platform::pollKey(), "k");
    }
}

TEST_F(HighScoresScreenTest, AHugeTableIsShownWithoutScrollingEveryRow) {
    constexpr std::size_t kLines = 3000;
    const Lines lines = bestFirst(kLines, 2000000);
    const std::uint64_t frames = backend.frameCount();
    showFromFile(lines);
    // The bound allows a frame for each of the 60 visible rows and one more. Drawing every row as
    // it scrolls by would take thousands.
    EXPECT_LE(backend.frameCount() - frames, 61U) << "rows that scroll away were drawn";
    const testing::Screen shown = live();
    // Of the 3001 rows, heading included, the last 60 remain, so row 1 shows lines[2940].
    EXPECT_EQ(shown.text(1, 1, 28), lines[kLines - 60]);
    EXPECT_EQ(shown.text(60, 1, 28), lines.back());
}

}  // namespace
}  // namespace skarmo::game
