#include "platform/file_names.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileNamesTest, WhateverStandsUnderANameExistsAndOnlyAMissingNameDoesNot) {
    const testing::TempFolder folder;
    folder.write("file", "x");
    folder.write("locked", "x");
    fs::permissions(folder.file("locked"), fs::perms::none);
    fs::create_directory(folder.path() / "folder");
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    fs::create_symlink(folder.file("file"), folder.path() / "link");
    fs::create_symlink(folder.file("gone"), folder.path() / "dangling");

    struct Case {
        std::string name;
        bool exists;
    };
    for (const Case& c : {Case{folder.file("file"), true}, Case{folder.file("locked"), true},
                          Case{folder.file("folder"), true}, Case{folder.file("fifo"), true},
                          Case{"/dev/null", true}, Case{folder.file("link"), true},
                          Case{folder.file("missing"), false}, Case{folder.file("dangling"), false},
                          Case{folder.file("file") + "/below", false}, Case{"", false}}) {
        EXPECT_EQ(nameExists(c.name), c.exists) << c.name;
    }
}

TEST(FileNamesTest, ANameThatCannotBeLookedUpCountsAsStanding) {
    const testing::TempFolder folder;
    fs::create_directory(folder.path() / "sealed");
    folder.write("sealed/inside", "x");
    fs::permissions(folder.path() / "sealed", fs::perms::none);
    const testing::UnprivilegedFileAccess unprivileged;
    if (!unprivileged.effective()) {
        GTEST_SKIP() << "file access cannot be made unprivileged here";
    }
    EXPECT_TRUE(nameExists(folder.file("sealed/inside")));
    EXPECT_TRUE(nameExists(folder.file("sealed/missing")));
}

}  // namespace
}  // namespace skarmo::platform
