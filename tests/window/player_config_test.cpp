#include "platform/sdl/player_config.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/hostile_files.h"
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
    // A null pointer stands for an unset variable. An empty folder name is the answer when neither
    // value is an absolute path.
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
    // Neither of the two levels exists yet, so the first save has to make both.
    const std::string folder = (temp.path() / "config" / "skarmo").string();
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole) << "nothing kept yet";
    std::string error;
    ASSERT_TRUE(keepFrameScale(folder, FrameScale::Fill, error)) << error;
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Fill);
    ASSERT_TRUE(keepFrameScale(folder, FrameScale::Whole, error)) << error;
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole);
    // After two saves the folder holds one entry: the second replaced the first.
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
    // The near misses cover a capital, a word cut short, a longer word that starts with "fill",
    // and bytes that are no text.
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
    EXPECT_EQ(error, temp.file("a-file") + ": Not a directory");
    EXPECT_FALSE(keepFrameScale("", FrameScale::Fill, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(keptFrameScale(folder), FrameScale::Whole);
}

}  // namespace
}  // namespace skarmo::platform

namespace skarmo::platform {
namespace {

// What a child that reads the file says on standard error, and how it ended.
struct Said {
    int status = 0;
    std::string text;
};

Said readInChild(const testing::TempFolder& temp, const std::function<int()>& read) {
    const std::string said = temp.file("said.txt");
    Said result;
    result.status = testing::statusWithinBounds(kMappingFileBytes + (64 << 20), [&] {
        const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || dup2(out, STDERR_FILENO) < 0) {
            return 3;
        }
        return read();
    });
    result.text = temp.read("said.txt");
    return result;
}

// Each hostile file as the kept scale and as the pads' mapping file, each read in a child held
// to a little more memory than the mapping file's bound: refused in one line that names the
// file, or, where it is within bounds, read without a word (the scale stays whole).
TEST(HostileFileTest, TheSettingsAreReadOrRefusedInOneLineWithinBounds) {
    for (const testing::HostileFile& file : testing::hostileFiles()) {
        SCOPED_TRACE(file.what);
        const bool binary = std::string_view(file.what) == "binary bytes with terminal codes";
        {
            const testing::TempFolder temp;
            const std::string path = file.make(temp, "frame-scale");
            const std::string folder = std::filesystem::path(path).parent_path().string();
            const Said said = readInChild(
                temp, [&] { return keptFrameScale(folder) == FrameScale::Whole ? 0 : 1; });
            ASSERT_TRUE(WIFEXITED(said.status)) << "ended by signal " << WTERMSIG(said.status);
            EXPECT_EQ(WEXITSTATUS(said.status), 0) << "1: fill; 3: no output; 6: threw; 7: no cap";
            if (binary) {
                EXPECT_EQ(said.text, "");
            } else {
                EXPECT_TRUE(said.text.starts_with("skarmo: " + path + ": not read: ")) << said.text;
                EXPECT_EQ(std::count(said.text.begin(), said.text.end(), '\n'), 1) << said.text;
            }
        }
        const testing::TempFolder temp;
        const std::string path = file.make(temp, "gamecontrollerdb.txt");
        const Said said = readInChild(temp, [&] {
            const std::vector<std::string> lines = padMappingLines(path);
            return lines.size() == (binary ? 2 : 0) ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(said.status)) << "ended by signal " << WTERMSIG(said.status);
        EXPECT_EQ(WEXITSTATUS(said.status), 0) << "1: lines; 3: no output; 6: threw; 7: no cap";
        if (binary) {
            EXPECT_EQ(said.text, "");
        } else {
            EXPECT_TRUE(said.text.starts_with("skarmo: " + path + ": not read: ")) << said.text;
            EXPECT_EQ(std::count(said.text.begin(), said.text.end(), '\n'), 1) << said.text;
        }
    }
}

TEST(PlayerConfigTest, TheScaleIsWrittenPastALinkPlantedBesideIt) {
    const testing::TempFolder temp;
    temp.write("elsewhere", "kept\n");
    std::filesystem::create_symlink(temp.path() / "elsewhere", temp.path() / "frame-scale.new");
    std::string error;
    ASSERT_TRUE(keepFrameScale(temp.path().string(), FrameScale::Fill, error)) << error;
    EXPECT_EQ(temp.read("elsewhere"), "kept\n");
    EXPECT_EQ(keptFrameScale(temp.path().string()), FrameScale::Fill);
}

TEST(PlayerConfigTest, AMappingFileWithinItsBoundsIsReadAndOnePastThemIsNot) {
    const testing::TempFolder temp;
    std::string lines;
    for (std::size_t i = 0; i < kMappingFileLines; ++i) {
        lines += "# a comment\r\n";
    }
    temp.write("gamecontrollerdb.txt", lines);
    EXPECT_EQ(padMappingLines(temp.file("gamecontrollerdb.txt")).size(), kMappingFileLines);
    temp.write("gamecontrollerdb.txt", lines + "x");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(padMappingLines(temp.file("gamecontrollerdb.txt")).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "skarmo: " + temp.file("gamecontrollerdb.txt") +
                  ": not read: larger than a mebibyte or 5000 lines\n");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(padMappingLines(temp.file("missing.txt")).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a missing file says nothing";
}

}  // namespace
}  // namespace skarmo::platform
