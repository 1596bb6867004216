#include "platform/sdl/player_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

TEST(PlayerConfigTest, TheFolderComesFromXdgConfigHomeElseHome) {
    struct Case {
        const char* what;
        const char* xdgConfigHome;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"both set", "/x/config", "/home/p", "/x/config/skarmo"},
        {"no XDG_CONFIG_HOME", nullptr, "/home/p", "/home/p/.config/skarmo"},
        {"an empty XDG_CONFIG_HOME", "", "/home/p", "/home/p/.config/skarmo"},
        {"a relative XDG_CONFIG_HOME is ignored", "config", "/home/p", "/home/p/.config/skarmo"},
        {"a relative HOME too", nullptr, "home", ""},
        {"neither", nullptr, nullptr, ""},
        {"XDG_CONFIG_HOME alone", "/x", nullptr, "/x/skarmo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(configFolderOf(c.xdgConfigHome, c.home), c.folder);
    }
}

TEST(PlayerConfigTest, TheScaleIsKeptInAFolderMadeForIt) {
    const testing::TempFolder temp;
    const std::string folder = (temp.path() / "config" / "skarmo").string();
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole) << "nothing kept yet";
    std::string error;
    ASSERT_TRUE(keepFrameScale(folder, FrameScale::Fill, error)) << error;
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Fill);
    ASSERT_TRUE(keepFrameScale(folder, FrameScale::Whole, error)) << error;
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file stayed behind";
}

// The words' length sits beside the scale, a file of its own.
TEST(PlayerConfigTest, AWordIsKeptBesideTheScale) {
    const testing::TempFolder temp;
    const std::string folder = (temp.path() / "skarmo").string();
    EXPECT_EQ(keptWord(folder, "words"), "");
    std::string error;
    ASSERT_TRUE(keepFrameScale(folder, FrameScale::Fill, error)) << error;
    ASSERT_TRUE(keepWord(folder, "words", "short", error)) << error;
    EXPECT_EQ(keptWord(folder, "words"), "short");
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Fill);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder) / "words"));
    EXPECT_EQ(keptWord("", "words"), "");
}

TEST(PlayerConfigTest, AnythingButTheWordFillIsTheWholeMultiple) {
    const testing::TempFolder temp;
    for (const char* bytes : {"", "Fill\n", "fil", "filled\n", "\xFF\xFE"}) {
        SCOPED_TRACE(bytes);
        temp.write("frame-scale", bytes);
        EXPECT_EQ(keptFrameScale(temp.path().string()), FrameScale::Whole);
    }
    temp.write("frame-scale", "fill");
    EXPECT_EQ(keptFrameScale(temp.path().string()), FrameScale::Fill) << "no line end";
}

TEST(PlayerConfigTest, AFolderThatCannotBeMadeSaysWhy) {
    const testing::TempFolder temp;
    temp.write("a-file", "");
    const std::string folder = temp.file("a-file") + "/skarmo";
    std::string error;
    EXPECT_FALSE(keepFrameScale(folder, FrameScale::Fill, error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_FALSE(keepFrameScale("", FrameScale::Fill, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole);
}

}  // namespace
}  // namespace skarmo::platform
