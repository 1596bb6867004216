// The table where players share folders, files and disks with others: planted links, full
// disks, links from many folders to one table, other users' locks, bind mounts, ACLs.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/high_scores.h"
#include "support/child_process.h"
#include "support/game_process.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing::GameProcess;
using testing::recordAs;
using testing::RecordedGame;
using testing::StartLine;

constexpr uid_t kRoot = 0;
// setOwner() and ForeignLock use this number as a group id too, and the ACL test spells it out as
// user:65534, so the two must change together.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// The last line gets its ending too, so no lines give an empty string, and an empty line at the
// end of the list gives a bare CR LF.
std::string crlf(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// The tests compare the whole of standard error with this text, final newline included, so a
// second message or a missing one fails them as well.
std::string notSaved(const std::string& why) {
    return "skarmo: the high-score table was not saved: shiscore.dat: " + why + "\n";
}

const std::string kLeftAlone =
    "skarmo: the high-score table was left alone: shiscore.dat: a link, or a file of several "
    "links, in a folder that other users may write\n";

// A file that cannot be opened gives an empty string, just as an empty file does. Where that
// difference matters, a test must also look at the names in the folder.
std::string bytesOf(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (file == nullptr) {
        return bytes;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    std::fclose(file);
    return bytes;
}

// A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test goes
// on. Opening with "wb" cuts an existing file short and keeps its inode, owner and mode.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

Lines namesIn(const fs::path& folder) {
    Lines names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted before they are compared. Hidden
    // files are among them, which lets the tests notice a temporary file left behind.
    std::sort(names.begin(), names.end());
    return names;
}

void setMode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void setOwner(const fs::path& path, uid_t user) {
    // lchown changes a symbolic link itself, not its target, so a planted link can be given to
    // another user even when it dangles.
    ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
}

std::uint64_t freeBytes(const fs::path& disk) {
    struct statvfs status {};
    EXPECT_EQ(statvfs(disk.c_str(), &status), 0);
    // f_bfree counts blocks of f_frsize bytes, not of f_bsize, so this is the product that gives
    // bytes.
    return static_cast<std::uint64_t>(status.f_bfree) * status.f_frsize;
}

// Mounts made from here on belong to this test's process (each test runs in a process of its
// own) and vanish with it. False where the system refuses a mount namespace.
bool privateMounts() {
    // A new namespace may still pass mounts on to the one it was copied from. Making the whole
    // tree private, recursively, stops that, and it must come before the first mount of a test.
    // Whichever call fails leaves its reason in errno for the skip message.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A skip in SetUp() keeps the body of the test from running, so the tests below change owners,
// mount and switch users without checking for root again.
class SharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != kRoot) {
            GTEST_SKIP() << "needs root to play as other users and to plant their files";
        }
    }

    testing::TempFolder folder;
};

// --- A full disk ------------------------------------------------------------------------------

// A table on a 64 KB tmpfs filled up to its last page, reached in three ways that a save must
// write in place or cannot replace.
TEST_F(SharingTest, ASaveOnAFullDiskLeavesTheTableByteForByteAndSaysSo) {
    if (!privateMounts()) {
        GTEST_SKIP() << "this system refuses a mount namespace: " << std::strerror(errno);
    }
    struct Case {
        const char* name;
        // Makes the table reachable from the folder the game runs in, which it returns.
        std::function<fs::path(const fs::path& disk, const fs::path& work)> reach;
        uid_t player;
    };
    // The links make the table one that cannot be swapped for a new file without parting it from
    // its other name or leaving the link behind. The last case blocks the swap by permissions: the
    // file is open to all at 0666, but nobody can create no file beside it at 0755.
    const Case cases[] = {
        {"through a symbolic link",
         [](const fs::path& disk, const fs::path& work) {
             fs::create_symlink(disk / "shiscore.dat", work / "shiscore.dat");
             return work;
         },
         kRoot},
        {"through a hard link",
         [](const fs::path& disk, const fs::path&) {
             fs::create_hard_link(disk / "shiscore.dat", disk / "second name");
             return disk;
         },
         kRoot},
        {"in a folder the player may not write",
         [](const fs::path& disk, const fs::path&) {
             setMode(disk / "shiscore.dat", 0666);
             setMode(disk, 0755);
             return disk;
         },
         kNobody},
    };
    // Just under a page, so that the new entry needs one page more; the long line sorts last.
    const std::string old = crlf({highScoreEntry(30, 3), std::string(4060, 'a')});
    // An entry of 28 characters and the 4,060 letters, each with CR LF, make 30 + 4,062 = 4,092
    // bytes. One more line of 30 bytes gives 4,122, past a page of 4,096. Should the width of an
    // entry change, this stops the test before the cases lose their meaning.
    ASSERT_EQ(old.size(), 4092U);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path disk = folder.path() / c.name / "disk";
        const fs::path work = folder.path() / c.name / "work";
        fs::create_directories(disk);
        fs::create_directories(work);
        ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0)
            << std::strerror(errno);
        writeBytes(disk / "shiscore.dat", old);
        // Fill every page that is left.
        std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string page(4096, 'f');
        // The flush hands each page to the kernel at once, so the full disk shows up here and ends
        // the loop. Without it the error could stay hidden in the buffer until the file is closed.
        while (std::fwrite(page.data(), 1, page.size(), filler) == page.size() &&
               std::fflush(filler) == 0) {
        }
        // The result is ignored on purpose: bytes that found no room may still sit in the buffer,
        // and closing fails on them again.
        std::fclose(filler);
        const fs::path played = c.reach(disk, work);
        // Measured after the link is made, so that a difference later on comes from the game's
        // save and not from the preparation.
        const std::uint64_t freeBefore = freeBytes(disk);

        const RecordedGame game = recordAs(played, c.player, 50, 5);
        ASSERT_TRUE(game.completed);
        EXPECT_TRUE(bytesOf(disk / "shiscore.dat") == old) << "the table changed";
        EXPECT_EQ(freeBytes(disk), freeBefore) << "the failed reservation kept space";
        EXPECT_EQ(game.standardError, notSaved("No space left on device"));
        EXPECT_TRUE(!game.shown.empty() && game.shown.front() == highScoreEntry(50, 5))
            << "the screen does not show the entry";
        // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
        // on it open.
        EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0);
    }
}

// A table of two links, written in place, whose last line is a run of 600 KB of NUL bytes that
// the file keeps as a hole: loaded, the line ends at its first NUL, and the new table is small.
// Its save reserves the space of the new table on a disk of 256 KB, not that of the old one.
TEST_F(SharingTest, AnInPlaceSaveReservesOnlyTheSpaceOfTheNewTable) {
    if (!privateMounts()) {
        GTEST_SKIP() << "this system refuses a mount namespace: " << std::strerror(errno);
    }
    const fs::path disk = folder.path() / "disk";
    fs::create_directory(disk);
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0755"), 0)
        << std::strerror(errno);
    const fs::path table = disk / "shiscore.dat";
    writeBytes(table, crlf({highScoreEntry(30, 3)}));
    // Growing a file this way allocates no pages, so it can claim 614,400 bytes on a disk of
    // 262,144. A save that reserved space for the old size would run out of room and report it.
    fs::resize_file(table, fs::file_size(table) + 600 * 1024);
    fs::create_hard_link(table, disk / "second name");
    const std::uint64_t freeBefore = freeBytes(disk);

    const RecordedGame game = recordAs(disk, kRoot, 50, 5);
    ASSERT_TRUE(game.completed);
    EXPECT_EQ(game.standardError, "");
    // The line of NUL bytes comes back as an empty line, written as a bare CR LF after the two
    // entries. The file must also have been cut to its new length, or the rest of the hole would
    // follow.
    EXPECT_EQ(bytesOf(table), crlf({highScoreEntry(50, 5), highScoreEntry(30, 3), ""}));
    // The page is added on the left because the values are unsigned: a subtraction could wrap
    // round if more space were free than before. One page is the growth allowed.
    EXPECT_GE(freeBytes(disk) + 4096, freeBefore) << "space kept past the new table";
    EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0);
}

// --- Links planted in folders others may write -----------------------------------------------

TEST_F(SharingTest, RootLeavesALinkPlantedInASharedFolderAlone) {
    const fs::path secret = folder.path() / "root only";
    const std::string secretBytes = crlf({highScoreEntry(900, 9), "root's own line"});

    struct Plant {
        const char* name;
        std::function<void(const fs::path& link)> make;
    };
    const Plant plants[] = {
        {"symbolic link",
         [&](const fs::path& link) {
             fs::create_symlink(secret / "file", link);
             setOwner(link, kNobody);
         }},
        // Made by root: the kernel may refuse nobody a hard link to a file it cannot write.
        {"hard link", [&](const fs::path& link) { fs::create_hard_link(secret / "file", link); }},
        {"dangling link",
         [&](const fs::path& link) {
             fs::create_symlink(secret / "created", link);
             setOwner(link, kNobody);
         }},
    };
    // The sticky bit of 01777 stops users from removing each other's files, but not from creating
    // new ones, so a link can be planted in either folder. In a sticky one the kernel may itself
    // refuse to follow the link; the same message is expected both ways.
    for (const mode_t mode : {0777, 01777}) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE(std::string(plant.name) + (mode == 0777 ? " in a folder of mode 0777"
                                                                 : " in a folder of mode 1777"));
            // Both folders are built anew for each plant, so a file created through one link
            // cannot be taken for the work of the next.
            fs::remove_all(secret);
            fs::create_directory(secret);
            setMode(secret, 0700);
            writeBytes(secret / "file", secretBytes);
            setMode(secret / "file", 0600);
            // The mode is printed in decimal, so the folders are called "shared 511" and "shared
            // 1023".
            const fs::path shared = folder.path() / ("shared " + std::to_string(mode));
            fs::remove_all(shared);
            fs::create_directory(shared);
            // create_directory() is subject to the umask, which usually takes away the write bit
            // for others; only this chmod makes the folder truly shared.
            setMode(shared, mode);
            plant.make(shared / "shiscore.dat");

            const RecordedGame game = recordAs(shared, kRoot, 70, 7);
            ASSERT_TRUE(game.completed);
            EXPECT_TRUE(bytesOf(secret / "file") == secretBytes) << "the target changed";
            // A save that opened the dangling link for writing would create its target, and
            // "created" would turn up in this list.
            EXPECT_EQ(namesIn(secret), Lines{"file"}) << "something was created";
            EXPECT_EQ(namesIn(shared), Lines{"shiscore.dat"});
            // The entry of 900 points from root's file must not appear: the link is not followed
            // for reading either, so the contents of the target never reach the screen.
            EXPECT_EQ(game.shown, Lines{highScoreEntry(70, 7)});
            EXPECT_EQ(game.standardError, kLeftAlone);
        }
    }
}

// --- Groups and users the database describes at length ---------------------------------------

constexpr uid_t kVictim = 61000;
// The names for these ids come from the databases that the next test writes, so the system needs
// no such accounts.
constexpr uid_t kAttacker = 61001;
constexpr gid_t kPlayersGroup = 62000;

// Stands `passwd` and `group` in for the system's user and group databases in this test's
// mount namespace, where the games it starts read them.
bool replaceUserDatabase(const fs::path& folder, const std::string& passwd,
                         const std::string& group) {
    writeBytes(folder / "passwd", passwd);
    writeBytes(folder / "group", group);
    // The bind mounts cover the system's two files without changing them. privateMounts() must
    // have succeeded first, or every process on the machine would see these databases. If the
    // second mount fails, the first stays until the namespace goes.
    return mount((folder / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
           mount((folder / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
}

std::string userEntry(const std::string& name, uid_t user, gid_t group,
                      const std::string& comment = "") {
    // The seven fields of a passwd line. For victim this gives
    // "victim:x:61000:61000::/nonexistent:/usr/sbin/nologin"; the comment, the fifth field, is
    // there to make an entry as long as a case needs.
    return name + ":x:" + std::to_string(user) + ":" + std::to_string(group) + ":" + comment +
           ":/nonexistent:/usr/sbin/nologin\n";
}

// A link planted in the player's group-writable folder, to the player's private notes: followed
// only where the folder's group is the player's own.
TEST_F(SharingTest, AGroupWritableFolderIsJudgedByItsGroupAloneHoweverLongTheEntries) {
    if (!privateMounts()) {
        GTEST_SKIP() << "this system refuses a mount namespace: " << std::strerror(errno);
    }
    // The names add up to 20,890 bytes in one group line. getgrgid_r and its relatives answer
    // ERANGE until their buffer holds the whole entry, so a lookup that gives up early would not
    // learn who is in the group. The trailing comma lets a case append one more member.
    std::string manyMembers;
    for (int member = 0; member < 2000; ++member) {
        manyMembers += "member" + std::to_string(member) + ",";
    }
    const std::string longComment(5000, 'c');
    const std::string root = userEntry("root", 0, 0);
    const std::string victim = userEntry("victim", kVictim, kVictim);
    // The attacker is in the group by its primary group or by its entry's list of members.
    const std::string attacker = userEntry("attacker", kAttacker, kPlayersGroup);
    const std::string listedAttacker = userEntry("attacker", kAttacker, kAttacker);
    const std::string ownGroup = "victim:x:" + std::to_string(kVictim) + ":\n";
    const std::string players = "players:x:" + std::to_string(kPlayersGroup) + ":";
    struct Case {
        const char* name;
        std::string passwd;
        std::string group;
        gid_t folderGroup;
        bool followed;
    };
    // Owner and mode of the folder are the same in all cases; its group and that group's members
    // decide. The line "victim:x:61000:" leaves the player alone in his group and the link is
    // followed, while "victim:x:61000:attacker" adds someone who could have planted it. Membership
    // by primary group appears only in passwd, so the group line alone does not settle the matter.
    const Case cases[] = {
        {"a group of 2,000 members, the attacker among them", root + victim + listedAttacker,
         "root:x:0:\n" + ownGroup + players + manyMembers + "attacker\n", kPlayersGroup, false},
        {"a long user entry before the attacker, whose primary group it is",
         root + userEntry("filler", 61002, 61002, longComment) + victim + attacker,
         "root:x:0:\n" + ownGroup + players + "\n", kPlayersGroup, false},
        {"a group of another name that lists no one", root + victim + attacker,
         "root:x:0:\n" + ownGroup + players + "\n", kPlayersGroup, false},
        {"the player's own group, the player's entry long",
         root + userEntry("victim", kVictim, kVictim, longComment) + attacker,
         "root:x:0:\n" + ownGroup, kVictim, true},
        {"the player's own group listing another member", root + victim + attacker,
         "root:x:0:\nvictim:x:" + std::to_string(kVictim) + ":attacker\n", kVictim, false},
    };
    const std::string notes = crlf({highScoreEntry(900, 9), "the victim's private notes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path top = folder.path() / c.name;
        fs::create_directories(top / "private");
        fs::create_directories(top / "work");
        writeBytes(top / "private" / "notes", notes);
        ASSERT_EQ(chown((top / "private").c_str(), kVictim, kVictim), 0);
        ASSERT_EQ(chown((top / "private" / "notes").c_str(), kVictim, kVictim), 0);
        setMode(top / "private", 0700);
        setMode(top / "private" / "notes", 0600);
        fs::create_symlink(top / "private" / "notes", top / "work" / "shiscore.dat");
        ASSERT_EQ(chown((top / "work").c_str(), kVictim, c.folderGroup), 0);
        // Mode 0775 lets the group write but not everyone else, so the answer has to come from the
        // group and cannot be read off the mode.
        setMode(top / "work", 0775);
        ASSERT_TRUE(replaceUserDatabase(top, c.passwd, c.group)) << std::strerror(errno);

        const RecordedGame game = recordAs(top / "work", kVictim, 70, 7);
        // Both databases are uncovered before any result is checked, because a failed ASSERT
        // leaves the test, and the next case has to put its own pair over the system's files.
        ASSERT_EQ(umount2("/etc/passwd", MNT_DETACH), 0);
        ASSERT_EQ(umount2("/etc/group", MNT_DETACH), 0);
        ASSERT_TRUE(game.completed);
        if (c.followed) {
            EXPECT_EQ(game.standardError, "");
            // The line of notes stood last in the file and comes out first: the whole table is put
            // in descending order of text, lines that are no entries included.
            EXPECT_EQ(bytesOf(top / "private" / "notes"),
                      crlf({"the victim's private notes", highScoreEntry(900, 9),
                            highScoreEntry(70, 7)}));
        } else {
            EXPECT_EQ(game.standardError, kLeftAlone);
            EXPECT_TRUE(bytesOf(top / "private" / "notes") == notes) << "the notes changed";
            EXPECT_EQ(game.shown, Lines{highScoreEntry(70, 7)});
        }
    }
}

// --- One table, many folders, other users' locks ---------------------------------------------

struct Sharing {
    const char* name;
    std::function<void(const fs::path& table, const fs::path& link)> link;
};

// Both kinds lead to one inode. With hard links no name is the main one: a save that renamed a new
// file over its own name would leave the other players with the old table.
const Sharing kSharings[] = {
    {"symbolic links",
     [](const fs::path& table, const fs::path& link) { fs::create_symlink(table, link); }},
    {"hard links",
     [](const fs::path& table, const fs::path& link) { fs::create_hard_link(table, link); }},
};

// Plays `players` games at once, each in a folder of its own, `rounds` times; returns every
// entry made, best first.
Lines playTogether(const std::vector<fs::path>& folders, int rounds, double& slowest) {
    Lines entries;
    slowest = 0;
    for (int round = 0; round < rounds; ++round) {
        // Declared before the games, which are given its address, so that it is destroyed after
        // them.
        StartLine start;
        std::vector<std::unique_ptr<GameProcess>> games;
        for (std::size_t player = 0; player < folders.size(); ++player) {
            // Leaving a hundred numbers to each round keeps the points distinct for up to 100
            // players: round 1, player 2 gives 1000 + 37 * 102 = 4774. With equal entries, a lost
            // one would be harder to tell from a doubled one.
            const auto points = static_cast<std::int32_t>(1000 + 37 * (round * 100 + player));
            const auto atLevel = static_cast<std::int32_t>(1 + player);
            entries.push_back(highScoreEntry(points, atLevel));
            games.push_back(
                std::make_unique<GameProcess>(folders[player], kRoot, points, atLevel, &start));
        }
        // Opened only when all the games of the round exist, so that their saves fall together and
        // compete for the table.
        start.open();
        for (const auto& game : games) {
            const RecordedGame ended = game->finish();
            // The checks are EXPECT because ASSERT returns without a value, which a function that
            // returns Lines does not allow.
            EXPECT_TRUE(ended.completed);
            EXPECT_EQ(ended.standardError, "");
            slowest = std::max(slowest, ended.seconds);
        }
    }
    // Sorted as text in descending order, which is how the tests expect the table on disk to be
    // arranged.
    std::sort(entries.begin(), entries.end(), std::greater<>());
    return entries;
}

TEST_F(SharingTest, GamesInFoldersLinkedToOneTableKeepEveryEntry) {
    constexpr int kPlayers = 16;
    constexpr int kRounds = 3;
    for (const Sharing& sharing : kSharings) {
        SCOPED_TRACE(sharing.name);
        const fs::path top = folder.path() / sharing.name;
        fs::create_directories(top / "tables");
        const fs::path table = top / "tables" / "shiscore.dat";
        // The table has to exist before it is shared, because a hard link cannot be made to a
        // missing file.
        writeBytes(table, "");
        std::vector<fs::path> folders;
        for (int player = 0; player < kPlayers; ++player) {
            folders.push_back(top / ("player " + std::to_string(player)));
            fs::create_directory(folders.back());
            sharing.link(table, folders.back() / "shiscore.dat");
        }
        double slowest = 0;
        const Lines entries = playTogether(folders, kRounds, slowest);
        // Sixteen players in three rounds make 48 entries. Comparing the whole file shows at once
        // that none is lost, doubled, torn or out of place.
        EXPECT_TRUE(bytesOf(table) == crlf(entries)) << bytesOf(table);
        EXPECT_EQ(namesIn(top / "tables"), Lines{"shiscore.dat"});
    }
}

// Holds a lock as another user for as long as it lives.
class ForeignLock {
public:
    // `take` runs as that user on a descriptor of `path` opened with `flags`.
    ForeignLock(const fs::path& path, int flags, const std::function<bool(int)>& take) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) {
            return;
        }
        holder_.emplace([&] {
            // The child drops the ends it does not use. If it kept its copy of the writing end of
            // release_, its read below would wait for ever, as end of file comes only when all
            // writing ends are closed.
            close(ready[0]);
            close(release_[1]);
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. The file is opened after that, so the other user's own permissions decide
            // whether he gets a descriptor.
            const bool dropped = setgid(kNobody) == 0 && setuid(kNobody) == 0;
            const int fd = open(path.c_str(), flags | O_CLOEXEC);
            const char taken = dropped && fd >= 0 && take(fd) ? 'y' : 'n';
            (void)!write(ready[1], &taken, 1);
            // Blocks until the destructor closes the pipe. The process then ends, which closes its
            // descriptor and lets go of either kind of lock.
            char byte = 0;
            (void)!read(release_[0], &byte, 1);
            return 0;
        });
        // With this copy closed, a child that dies without answering makes the read below return
        // 0, and held_ stays false. Otherwise the constructor would hang.
        close(ready[1]);
        close(release_[0]);
        char taken = 'n';
        held_ = read(ready[0], &taken, 1) == 1 && taken == 'y';
        close(ready[0]);
    }
    ~ForeignLock() {
        // The pipe must be closed before the wait, since the child ends only when it sees that.
        // The other way round, both would wait for each other.
        close(release_[1]);
        if (holder_) {
            holder_->wait();
        }
    }
    // A copy would close the same descriptor and wait for the same process a second time.
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool held() const { return held_; }
    pid_t pid() const { return holder_ ? holder_->pid() : -1; }

private:
    std::optional<testing::ChildProcess> holder_;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

TEST_F(SharingTest, ALockOnTheFolderHeldByAnotherUserMakesNoGameWait) {
    constexpr int kPlayers = 16;
    const fs::path work = folder.path() / "work";
    fs::create_directory(work);
    // flock needs no write permission: whoever may open the folder for reading can hold it
    // exclusively. The games must therefore not depend on a lock on the folder.
    const ForeignLock lock(work, O_RDONLY | O_DIRECTORY,
                           [](int fd) { return flock(fd, LOCK_EX) == 0; });
    ASSERT_TRUE(lock.held());
    double slowest = 0;
    // The same path sixteen times puts all the players in one folder; two rounds make 32 entries.
    const Lines entries = playTogether(std::vector<fs::path>(kPlayers, work), 2, slowest);
    EXPECT_TRUE(bytesOf(work / "shiscore.dat") == crlf(entries)) << bytesOf(work / "shiscore.dat");
    EXPECT_LT(slowest, 2.0) << "a game waited out the 2 seconds of patience";
}

// The patience of the games in the tests below, which hold the table's lock themselves.
constexpr std::chrono::milliseconds kShortPatience{100};

std::string busy(const std::string& why) {
    return "skarmo: the high-score table is busy: shiscore.dat: " + why + "\n";
}

// A read lock on the whole file, of an open file description or of the process.
std::function<bool(int)> readLock(int command) {
    return [command](int fd) {
        // The zeros matter: a length of 0 reaches to the end of the file however far it grows, and
        // the open file description commands demand that l_pid be 0. A read lock needs only a
        // descriptor open for reading, so a user who may merely read the table can hold one.
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        return fcntl(fd, command, &whole) == 0;
    };
}

TEST_F(SharingTest, AReadLockOnTheTableHeldByAnotherUserKeepsItBusyAndEachGameSaysSo) {
    struct Case {
        const char* name;
        int command;
        bool inPlace;
    };
    const Case cases[] = {
        {"an open file description's lock, a table replaced whole", F_OFD_SETLK, false},
        {"an open file description's lock, a table of two links", F_OFD_SETLK, true},
        {"a process's lock, a table replaced whole", F_SETLK, false},
    };
    const std::string old = crlf({highScoreEntry(10, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = folder.path() / c.name;
        fs::create_directory(work);
        writeBytes(work / "shiscore.dat", old);
        // The other user needs to open the table for reading to lock it, and the umask might have
        // denied him that.
        setMode(work / "shiscore.dat", 0644);
        if (c.inPlace) {
            fs::create_hard_link(work / "shiscore.dat", work / "second name");
        }
        const ForeignLock lock(work / "shiscore.dat", O_RDONLY, readLock(c.command));
        ASSERT_TRUE(lock.held());
        // A process's lock can be traced to its owner, so the message names the pid. A lock of an
        // open file description belongs to no single process, and the kernel reports none for it.
        const std::string told = busy(
            c.command == F_SETLK ? "a lock on it is held by process " + std::to_string(lock.pid())
                                 : "a lock on it is held by another program");
        for (int game = 0; game < 2; ++game) {
            const RecordedGame ended = recordAs(work, kRoot, 100 + game, 2, kShortPatience);
            ASSERT_TRUE(ended.completed);
            EXPECT_EQ(ended.standardError, told);
            // A busy table can still be read, so the old entry is shown beneath the new one. The
            // second game shows 101 and 10 points but not 100, which confirms that the first one
            // saved nothing.
            EXPECT_EQ(ended.shown, Lines({highScoreEntry(100 + game, 2), highScoreEntry(10, 1)}));
            // Ten times the patience of 100 ms, that is 1 second: enough slack for a slow machine,
            // yet short of the usual 2 seconds.
            EXPECT_LT(ended.seconds, 10 * kShortPatience.count() / 1000.0)
                << "waited past the bounded time";
        }
        EXPECT_EQ(bytesOf(work / "shiscore.dat"), old);
        EXPECT_EQ(namesIn(work).size(), c.inPlace ? 2U : 1U) << "something was left beside it";
    }
}

// Eight games end together, each waiting less than the others may hold the table, while another
// user keeps it busy and after he lets it go: each game keeps its entry or says it did not.
TEST_F(SharingTest, GamesThatMeetABusyTableLoseNoEntryInSilence) {
    constexpr int kPlayers = 8;
    constexpr int kRounds = 4;
    const fs::path work = folder.path() / "work";
    fs::create_directory(work);
    writeBytes(work / "shiscore.dat", "");
    setMode(work / "shiscore.dat", 0644);
    Lines kept;
    int busyGames = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The first rounds meet another user's read lock, the others only each other.
        std::unique_ptr<ForeignLock> lock;
        // Rounds 0 and 1 run under the foreign lock. As it is declared before the games of its
        // round, it is released only after they are gone.
        if (round < kRounds / 2) {
            lock = std::make_unique<ForeignLock>(work / "shiscore.dat", O_RDONLY,
                                                 readLock(F_OFD_SETLK));
            ASSERT_TRUE(lock->held());
        }
        StartLine start;
        std::vector<std::unique_ptr<GameProcess>> games;
        Lines entries;
        for (int player = 0; player < kPlayers; ++player) {
            const auto points = static_cast<std::int32_t>(1000 + 37 * (round * 100 + player));
            entries.push_back(highScoreEntry(points, 1 + player));
            // So short a patience that games waiting for each other may give up too.
            games.push_back(
                std::make_unique<GameProcess>(work, kRoot, points, 1 + player, &start,
                                              std::chrono::milliseconds(lock ? 100 : 5)));
        }
        start.open();
        for (int player = 0; player < kPlayers; ++player) {
            const RecordedGame ended = games[static_cast<std::size_t>(player)]->finish();
            ASSERT_TRUE(ended.completed);
            // Silence is the game's claim that its entry is in the table. Only those entries are
            // gathered, so the comparison at the end fails for an entry lost in silence and also
            // for one saved by a game that said the table was busy.
            if (ended.standardError.empty()) {
                kept.push_back(entries[static_cast<std::size_t>(player)]);
            } else {
                EXPECT_EQ(ended.standardError, busy("a lock on it is held by another program"));
                ++busyGames;
            }
        }
    }
    std::sort(kept.begin(), kept.end(), std::greater<>());
    EXPECT_EQ(bytesOf(work / "shiscore.dat"), crlf(kept));
    // The two locked rounds of eight games must all be turned away, which makes 16. More is fine,
    // because in the later rounds games may give up on each other.
    EXPECT_GE(busyGames, kPlayers * kRounds / 2) << "the foreign lock kept no game out";
    EXPECT_EQ(namesIn(work), Lines{"shiscore.dat"});
}

// --- Files that must keep what they are ------------------------------------------------------

TEST_F(SharingTest, ATableBindMountedOverTheNameGainsTheNewEntry) {
    if (!privateMounts()) {
        GTEST_SKIP() << "this system refuses a mount namespace: " << std::strerror(errno);
    }
    const fs::path volume = folder.path() / "volume";
    const fs::path work = folder.path() / "container";
    fs::create_directory(volume);
    fs::create_directory(work);
    writeBytes(volume / "scores", crlf({highScoreEntry(20, 2)}));
    // A bind mount of a file needs an existing file to cover. Once covered, the name is a mount
    // point and a rename over it fails, so the new table can only be written into the file itself.
    writeBytes(work / "shiscore.dat", "");
    ASSERT_EQ(mount((volume / "scores").c_str(), (work / "shiscore.dat").c_str(), nullptr, MS_BIND,
                    nullptr),
              0)
        << std::strerror(errno);
    const RecordedGame game = recordAs(work, kRoot, 40, 4);
    ASSERT_TRUE(game.completed);
    EXPECT_EQ(game.standardError, "");
    // Read through the volume's own name, to show that the entry reached the mounted file and not
    // just something under the name in the folder.
    EXPECT_EQ(bytesOf(volume / "scores"), crlf({highScoreEntry(40, 4), highScoreEntry(20, 2)}));
    EXPECT_EQ(namesIn(work), Lines{"shiscore.dat"});
}

std::string aclOf(const fs::path& path) {
    // Numeric ids keep the text independent of the user database, and the redirection puts an
    // error of getfacl into the result, where a failed check prints it. The path stands in single
    // quotes, so it must contain none itself.
    const std::string command =
        "getfacl --absolute-names --omit-header --numeric '" + path.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return text;
}

TEST_F(SharingTest, AnotherUsersSaveKeepsTheOwnerAndTheAclOfTheTable) {
    const fs::path shared = folder.path() / "shared";
    fs::create_directory(shared);
    setMode(shared, 0777);
    const fs::path table = shared / "shiscore.dat";
    writeBytes(table, crlf({highScoreEntry(10, 1)}));
    setOwner(table, kOtherUser);
    // With 0640 nobody has no access through the mode bits. The right to save comes from the ACL
    // entry granted next, which makes the first game depend on it.
    setMode(table, 0640);
    const std::string grant =
        "setfacl -m u:" + std::to_string(kNobody) + ":rw '" + table.string() + "'";
    ASSERT_EQ(std::system(grant.c_str()), 0) << "setfacl (package acl) is needed";
    const std::string acl = aclOf(table);
    // Makes sure that the grant is really there. Otherwise the comparisons below could succeed
    // between two files that have no ACL entry at all.
    ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;

    const RecordedGame other = recordAs(shared, kNobody, 30, 3);
    ASSERT_TRUE(other.completed);
    EXPECT_EQ(other.standardError, "");
    struct stat status {};
    ASSERT_EQ(stat(table.c_str(), &status), 0);
    // A file that nobody created and renamed into place would belong to nobody, and an ordinary
    // user cannot give it back. The owner stays only if the existing file is written.
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(aclOf(table), acl);

    // The owner could swap in a new file and still own it, so in this half it is the ACL that a
    // careless replacement would lose.
    const RecordedGame owner = recordAs(shared, kOtherUser, 20, 2);
    ASSERT_TRUE(owner.completed);
    EXPECT_EQ(owner.standardError, "");
    EXPECT_EQ(bytesOf(table),
              crlf({highScoreEntry(30, 3), highScoreEntry(20, 2), highScoreEntry(10, 1)}));
    ASSERT_EQ(stat(table.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(aclOf(table), acl);
}

TEST_F(SharingTest, AFolderThePlayerMayWriteButNotReadIsSavedInto) {
    struct Case {
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
    };
    // Root's file has to be written where it is to keep its owner, while the player's own file
    // could also be replaced. Both ways must work without listing the folder.
    for (const Case& c : {Case{"root's file open to all", kRoot, 0666},
                          Case{"the player's own file", kNobody, 0644}}) {
        SCOPED_TRACE(c.name);
        const fs::path work = folder.path() / c.name;
        fs::create_directory(work);
        writeBytes(work / "shiscore.dat", crlf({highScoreEntry(10, 1)}));
        setOwner(work / "shiscore.dat", c.fileOwner);
        setMode(work / "shiscore.dat", c.fileMode);
        // Others get write and search but not read: the player can open and create names he knows,
        // but opening the folder itself for reading fails.
        setMode(work, 0733);
        const RecordedGame game = recordAs(work, kNobody, 60, 6);
        ASSERT_TRUE(game.completed);
        EXPECT_EQ(game.standardError, "");
        EXPECT_EQ(bytesOf(work / "shiscore.dat"),
                  crlf({highScoreEntry(60, 6), highScoreEntry(10, 1)}));
        setMode(work, 0755);
        EXPECT_EQ(namesIn(work), Lines{"shiscore.dat"});
    }
}

// --- Saying so -------------------------------------------------------------------------------

TEST_F(SharingTest, AScoreThatCannotBeKeptIsToldOnStandardErrorAndStillShown) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& work)> make;
        std::string told;
    };
    // The files belong to root and the player is nobody, so the bits for others decide. A table at
    // 0222 could be written but not read; saving into it blindly would drop the lines it holds, so
    // the game is expected to refuse.
    const Case cases[] = {
        {"a table the player may not write",
         [](const fs::path& work) {
             writeBytes(work / "shiscore.dat", crlf({highScoreEntry(10, 1)}));
             setMode(work / "shiscore.dat", 0444);
         },
         notSaved("Permission denied")},
        {"a folder the player may not write, without a table",
         [](const fs::path& work) { setMode(work, 0555); }, notSaved("Permission denied")},
        {"a table the player may not read",
         [](const fs::path& work) {
             writeBytes(work / "shiscore.dat", crlf({highScoreEntry(10, 1)}));
             setMode(work / "shiscore.dat", 0222);
         },
         notSaved("Permission denied")},
        {"a folder in the table's place",
         [](const fs::path& work) { fs::create_directory(work / "shiscore.dat"); },
         notSaved("Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = folder.path() / c.name;
        fs::create_directory(work);
        c.make(work);
        // Root reads this whatever the mode. Where there is no table, or a folder in its place,
        // the result is empty before and after, so there the comparison shows only that no table
        // with contents has appeared.
        const std::string before = bytesOf(work / "shiscore.dat");
        const RecordedGame game = recordAs(work, kNobody, 80, 8);
        ASSERT_TRUE(game.completed);
        EXPECT_EQ(game.standardError, c.told);
        EXPECT_EQ(game.shown.front(), highScoreEntry(80, 8));
        EXPECT_EQ(bytesOf(work / "shiscore.dat"), before);
    }
}

// The games run under a file-size limit below the new table's size: whether the table is to be
// written in place or replaced, the game says so before the first byte, and lives on.
TEST_F(SharingTest, AFileSizeLimitBelowTheNewTableIsReportedAndTearsNothing) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "a table of two links, written in place" : "a table replaced whole");
        const fs::path work = folder.path() / (inPlace ? "in place" : "replaced");
        fs::create_directory(work);
        Lines entries;
        for (int entry = 0; entry < 40; ++entry) {
            entries.push_back(highScoreEntry(1000 + entry, 1));
        }
        std::sort(entries.begin(), entries.end(), std::greater<>());
        const std::string old = crlf(entries);
        writeBytes(work / "shiscore.dat", old);
        if (inPlace) {
            fs::create_hard_link(work / "shiscore.dat", work / "second name");
        }
        // The games inherit the limit; this process writes nothing while it holds.
        rlimit saved{};
        // Writing past this limit raises SIGXFSZ, which by default kills the process, so a
        // completed game shows that it did not run into it unprepared.
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        // Room for the old table and ten bytes more, which is less than one further line. A save
        // that simply began to write would get most of the way and leave a torn table. Only the
        // soft limit is lowered, so it may be raised again.
        limit.rlim_cur = old.size() + 10;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        // Started directly and not through recordAs(), which returns only when the game has ended:
        // the limit then need hold in this process only while the game is being created.
        GameProcess running(work, kRoot, 5000, 5);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        const RecordedGame game = running.finish();
        ASSERT_TRUE(game.completed) << "the game did not live on";
        EXPECT_EQ(game.standardError, notSaved("File too large"));
        EXPECT_TRUE(bytesOf(work / "shiscore.dat") == old) << "the table changed";
        EXPECT_EQ(game.shown.front(), highScoreEntry(5000, 5));
        // A table of two links keeps both its names, and one to be replaced stays alone: an
        // unfinished new file beside it would make the count 2.
        EXPECT_EQ(namesIn(work).size(), inPlace ? 2U : 1U);
    }
}

}  // namespace
}  // namespace skarmo::game
