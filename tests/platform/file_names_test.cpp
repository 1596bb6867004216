/*
 * Checks which folders count as shared with other users, and how opening a name by rule treats
 * links in them. The first test gives real folders various owners, groups and modes, which needs
 * root. The others build a file or link named "table" in a work folder, set that folder's mode and
 * then open the name, expecting Done, LeftAlone or Failed along with the descriptor, folder, base
 * name and error that go with it.
 */
#include "platform/files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;

// Serves as both a user id and a group id in the cases below.
constexpr uid_t kNobody = 65534;
// A group id that no group entry has.
constexpr gid_t kEmptyGroup = 54321;

bool folderOfModeIsShared(const fs::path& folder, mode_t mode, uid_t owner, gid_t group) {
    fs::create_directory(folder);
    EXPECT_EQ(chown(folder.c_str(), owner, group), 0);
    // The mode given to a new folder is cut by the umask, so the exact bits are set with chmod
    // afterwards.
    EXPECT_EQ(chmod(folder.c_str(), mode), 0);
    // O_PATH asks for no read permission on the folder itself, which lets folders of any mode be
    // opened for judging.
    const Descriptor opened(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folderIsShared(opened.get());
}

TEST(FolderIsSharedTest, AFolderIsSharedWhenAnotherUserMayWriteIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give folders other owners and groups";
    }
    const testing::TempFolder folder;
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        // Group write counts only when the group may hold someone else. A foreign owner counts
        // even at 0500, because an owner can change the mode at will, and the sticky bit does not
        // help, because others can still add names.
        bool shared;
    };
    // nogroup (65534) is nobody's primary group, but not named as the player, root.
    for (const Case& c :
         {Case{"own, 0755", 0755, 0, 0, false},
          Case{"own, group-writable by root's own group", 0775, 0, 0, false},
          Case{"own, group-writable, a group without an entry", 0775, 0, kEmptyGroup, true},
          Case{"own, group-writable by nobody's group", 0775, 0, kNobody, true},
          Case{"own, readable by nobody's group", 0755, 0, kNobody, false},
          Case{"world-writable", 0777, 0, 0, true},
          Case{"world-writable and sticky", 01777, 0, 0, true},
          Case{"another user's, 0755", 0755, kNobody, 0, true},
          Case{"another user's, 0500", 0500, kNobody, 0, true}}) {
        // The case name doubles as the folder name, so names must differ and hold no slash.
        EXPECT_EQ(folderOfModeIsShared(folder.path() / c.name, c.mode, c.owner, c.group), c.shared)
            << c.name;
    }
}

// The names below stand in folder "work", whose mode each case sets; "private" is a folder only
// the caller may write, "shared" one that everyone may.
class OpenByRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"work", "private", "shared"}) {
            fs::create_directory(folder.path() / name);
        }
        ASSERT_EQ(chmod(folder.file("shared").c_str(), 01777), 0);
        folder.write("private/file", "private\n");
        folder.write("shared/file", "shared\n");
    }

    OpenedName openInWork(mode_t mode, const std::function<void(const fs::path&)>& make) const {
        const fs::path work = folder.path() / "work";
        make(work);
        // The mode is set after `make` has filled the folder and before the open, so the rule sees
        // the finished state.
        EXPECT_EQ(chmod(work.c_str(), mode), 0);
        return openByRule((work / "table").string(), O_RDONLY);
    }

    testing::TempFolder folder;
};

TEST_F(OpenByRuleTest, LinksAreFollowedOnlyWhereNoOtherUserMayWrite) {
    const fs::path top = folder.path();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        FileStatus inPrivate;
        FileStatus inShared;
    };
    // Each link on the way is judged by the folder it stands in, so a private starting folder does
    // not excuse a link met later in a shared one. A plain file with a single name opens
    // everywhere; a second hard link in a shared folder is enough to leave it alone.
    const Case cases[] = {
        {"a file", [&](const fs::path& w) { fs::copy_file(top / "private/file", w / "table"); },
         FileStatus::Done, FileStatus::Done},
        {"a symbolic link",
         [&](const fs::path& w) { fs::create_symlink(top / "private/file", w / "table"); },
         FileStatus::Done, FileStatus::LeftAlone},
        {"a hard link",
         [&](const fs::path& w) { fs::create_hard_link(top / "private/file", w / "table"); },
         FileStatus::Done, FileStatus::LeftAlone},
        {"a dangling link",
         [&](const fs::path& w) { fs::create_symlink(top / "private/gone", w / "table"); },
         FileStatus::Failed, FileStatus::LeftAlone},
        {"a link to a link in a shared folder",
         [&](const fs::path& w) {
             fs::create_symlink(top / "private/file", top / "shared/link");
             fs::create_symlink(top / "shared/link", w / "table");
         },
         FileStatus::LeftAlone, FileStatus::LeftAlone},
        {"a link to a file of two links in a shared folder",
         [&](const fs::path& w) {
             fs::create_hard_link(top / "shared/file", top / "shared/second");
             fs::create_symlink(top / "shared/file", w / "table");
         },
         FileStatus::LeftAlone, FileStatus::LeftAlone},
        {"a link to a file of one link in a shared folder",
         [&](const fs::path& w) { fs::create_symlink(top / "shared/file", w / "table"); },
         FileStatus::Done, FileStatus::LeftAlone},
    };
    for (const Case& c : cases) {
        for (const mode_t mode : {0755, 0777, 01777}) {
            // The mode is printed in decimal: 0755 shows as 493, 0777 as 511 and 01777 as 1023.
            SCOPED_TRACE(std::string(c.name) + " in a folder of mode " + std::to_string(mode));
            // Removing the names of the previous round also brings the link counts of private/file
            // and shared/file back to one, which the later cases rely on. remove_all deletes a
            // link and not its target, and accepts names that do not exist.
            for (const char* name : {"work", "shared/link", "shared/second"}) {
                fs::remove_all(folder.path() / name);
            }
            fs::create_directory(folder.path() / "work");
            const OpenedName opened = openInWork(mode, c.make);
            // Of the three modes only 0755 keeps other users from writing.
            EXPECT_EQ(opened.status, mode == 0755 ? c.inPrivate : c.inShared);
            EXPECT_EQ(opened.file.valid(), opened.status == FileStatus::Done);
            if (opened.status == FileStatus::Failed) {
                // A dangling link in a private folder leads to where its target would stand.
                EXPECT_EQ(opened.error, ENOENT);
                EXPECT_TRUE(opened.folder.valid());
                // The base is the name of the link's target, not "table", so folder and base
                // together point past the link.
                EXPECT_EQ(opened.base, "gone");
            }
        }
    }
}

TEST_F(OpenByRuleTest, TheFileIsJudgedByWhatWasOpened) {
    const OpenedName opened = openInWork(0777, [&](const fs::path& w) {
        fs::copy_file(folder.path() / "private/file", w / "table");
    });
    ASSERT_EQ(opened.status, FileStatus::Done);
    struct stat named {};
    ASSERT_EQ(stat(folder.file("work/table").c_str(), &named), 0);
    // Equal inode numbers show that the returned status describes the very file the name leads to.
    EXPECT_EQ(opened.fileStatus.st_ino, named.st_ino);
    EXPECT_EQ(opened.base, "table");
    EXPECT_TRUE(opened.sharedFolder);
    char byte = 0;
    EXPECT_EQ(read(opened.file.get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'p');
}

TEST_F(OpenByRuleTest, MissingNamesAndFoldersFail) {
    struct Case {
        std::string name;
        int error;
        // When only the last part of the name is missing, its folder was still opened and is
        // handed back. A missing folder, or a file used as one, leaves nothing to return.
        bool folderKept;
    };
    for (const Case& c :
         {Case{folder.file("private/missing"), ENOENT, true},
          Case{folder.file("missing/table"), ENOENT, false},
          Case{folder.file("private/file/below"), ENOTDIR, false}, Case{"", EISDIR, false}}) {
        const OpenedName opened = openByRule(c.name, O_RDONLY);
        EXPECT_EQ(opened.status, FileStatus::Failed) << c.name;
        EXPECT_EQ(opened.error, c.error) << c.name;
        EXPECT_EQ(opened.folder.valid(), c.folderKept) << c.name;
    }
}

}  // namespace
}  // namespace skarmo::platform
