#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

std::vector<std::string> readAllLines(const std::string& path) {
    TextFile file;
    EXPECT_TRUE(file.openForReading(path));
    std::vector<std::string> lines;
    EXPECT_TRUE(file.readLines([&lines](std::string_view line) {
        lines.emplace_back(line);
        return true;
    }));
    EXPECT_TRUE(file.close());
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;

    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class TextFileLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextFileLinesTest, ReadsLinesWithoutTheirEnds) {
    const testing::TempFolder folder;
    folder.write("lines.txt", GetParam().bytes);
    EXPECT_EQ(readAllLines(folder.file("lines.txt")), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextFileLinesTest,
    ::testing::Values(LineCase{"Empty", "", {}}, LineCase{"LineFeed", "a\nb\n", {"a", "b"}},
                      LineCase{"CarriageReturnLineFeed", "a\r\nb\r\n", {"a", "b"}},
                      LineCase{"MixedEnds", "a\r\nb\nc", {"a", "b", "c"}},
                      LineCase{"LastLineWithoutEnd", "a\nlast", {"a", "last"}},
                      LineCase{"LoneCarriageReturnStaysInTheLine", "a\rb\r\n", {"a\rb"}},
                      LineCase{"CarriageReturnAtTheVeryEndIsDropped", "a\nb\r", {"a", "b"}},
                      LineCase{"OnlyTheLastOfTwoCarriageReturnsGoesWithTheEnd", "a\r\r\n", {"a\r"}},
                      LineCase{"EmptyLinesAreLines", "\n\r\nx\n", {"", "", "x"}},
                      LineCase{"BinaryBytesSurvive",
                               std::string("\0\xFF\x01\n", 4),
                               {std::string("\0\xFF\x01", 3)}}),
    [](const auto& info) { return info.param.name; });

TEST(TextFileTest, ReadsALineOfOneMegabyte) {
    const testing::TempFolder folder;
    const std::string huge(1 << 20, 'x');
    folder.write("huge.txt", huge + "\r\nend");
    const std::vector<std::string> lines = readAllLines(folder.file("huge.txt"));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], huge);
    EXPECT_EQ(lines[1], "end");
}

// Lines that end, or carry a CR, just before, at and just after a megabyte: wherever the reader
// cuts the file into blocks, a line end split across two blocks is still one line end.
TEST(TextFileTest, LineEndsAroundAMegabyteAreReadWherever) {
    const testing::TempFolder folder;
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    for (std::size_t length = kMegabyte - 3; length <= kMegabyte + 1; ++length) {
        SCOPED_TRACE(length);
        const std::string line(length, 'x');
        folder.write("lines.txt", line + "\r\n" + line + "\ry\n" + "z\r");
        const std::vector<std::string> lines = readAllLines(folder.file("lines.txt"));
        ASSERT_EQ(lines.size(), 3U);
        EXPECT_EQ(lines[0], line);
        EXPECT_EQ(lines[1], line + "\ry");
        EXPECT_EQ(lines[2], "z");
    }
}

TEST(TextFileTest, ReadingStopsWhenTheReceiverSaysSo) {
    const testing::TempFolder folder;
    folder.write("lines.txt", "a\nb\nc\n");
    TextFile file;
    ASSERT_TRUE(file.openForReading(folder.file("lines.txt")));
    std::vector<std::string> lines;
    EXPECT_FALSE(file.readLines([&lines](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < 2;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST(TextFileTest, WritesEachTextWithCarriageReturnLineFeed) {
    const testing::TempFolder folder;
    folder.write("out.txt", "old content that must go");
    TextFile file;
    ASSERT_TRUE(file.openForWriting(folder.file("out.txt")));
    file.writeLine("first");
    file.writeLine("");
    file.writeLine(std::string("\0z", 2));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(folder.read("out.txt"), std::string("first\r\n\r\n\0z\r\n", 13));
}

TEST(TextFileTest, ReadingFailsWhenMissingUnreadableOrADirectory) {
    const testing::TempFolder folder;
    folder.write("locked.txt", "secret\n");
    std::filesystem::permissions(folder.file("locked.txt"), std::filesystem::perms::none);
    std::filesystem::create_directory(folder.path() / "folder.txt");

    TextFile file;
    EXPECT_FALSE(file.openForReading(folder.file("missing.txt")));
    EXPECT_FALSE(file.openForReading(folder.file("folder.txt")));
    {
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "file access cannot be made unprivileged here";
        }
        EXPECT_FALSE(file.openForReading(folder.file("locked.txt")));
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.readLines([](std::string_view) { return true; }));
}

TEST(TextFileTest, WritingFailsOnAReadOnlyFileOrFolderOrADirectory) {
    const testing::TempFolder folder;
    folder.write("readonly.txt", "keep\n");
    std::filesystem::permissions(folder.file("readonly.txt"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(folder.path() / "folder.txt");
    std::filesystem::create_directory(folder.path() / "sealed");
    std::filesystem::permissions(folder.path() / "sealed", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec);

    TextFile file;
    EXPECT_FALSE(file.openForWriting(folder.file("folder.txt")));
    {
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "file access cannot be made unprivileged here";
        }
        EXPECT_FALSE(file.openForWriting(folder.file("readonly.txt")));
        EXPECT_FALSE(file.openForWriting((folder.path() / "sealed" / "new.txt").string()));
    }
    EXPECT_EQ(folder.read("readonly.txt"), "keep\n");
}

TEST(TextFileTest, AFullDeviceIsReportedWhenTheFileIsClosed) {
    TextFile file;
    ASSERT_TRUE(file.openForWriting("/dev/full"));
    file.writeLine("lost");
    EXPECT_FALSE(file.close());
}

}  // namespace
}  // namespace skarmo::platform
