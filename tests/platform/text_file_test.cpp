#include "platform/files/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

// Failures in here are recorded with EXPECT, so a failed open does not end the helper: it goes on
// and returns whatever was collected, and the caller compares that.
std::vector<std::string> readAllLines(const std::string& path) {
    TextFile file;
    EXPECT_TRUE(file.openForReading(path));
    std::vector<std::string> lines;
    EXPECT_TRUE(file.readLines([&lines](std::string_view line) {
        // Copied into a string that owns its bytes, since the lines are compared after the file is
        // closed. The true that follows asks for the next line.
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

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a
    // dump of the struct's bytes.
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class TextFileLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextFileLinesTest, ReadsLinesWithoutTheirEnds) {
    const testing::TempFolder folder;
    folder.write("lines.txt", GetParam().bytes);
    EXPECT_EQ(readAllLines(folder.file("lines.txt")), GetParam().lines);
}

// A CR goes with the line end when it stands directly before a LF or is the last byte of the file;
// elsewhere it is content. So "a\r\r\n" gives "a\r", and "a\rb\r\n" is one line, "a\rb". The
// binary case passes explicit lengths, because a string built from the bare literal would end at
// its first NUL.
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
    // The long line is followed by CR LF and then by a last line with no end, so both the cut
    // after 1048576 bytes and the rest behind it are checked.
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
    // Five lengths, so that the CR and the LF each fall on both sides of the mark. With length
    // 1048575 the CR is the last byte of the first megabyte and the LF the first byte of the next.
    for (std::size_t length = kMegabyte - 3; length <= kMegabyte + 1; ++length) {
        SCOPED_TRACE(length);
        const std::string line(length, 'x');
        // Three fates of a CR in one file: dropped before a LF, kept before "y", and dropped at
        // the end of the file. The reader cannot tell which applies until it knows what follows
        // the CR.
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
    // A receiver that returns false makes readLines return false too. The line it refuses has
    // already been delivered: after "a" the size is 1 and reading goes on, after "b" it is 2 and
    // reading stops, so "c" does not arrive.
    EXPECT_FALSE(file.readLines([&lines](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < 2;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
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
        // Permission bits do not stop root, so the locked file proves something only while file
        // access is unprivileged. The skip leaves the whole test function, including the checks
        // after this block.
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "file access cannot be made unprivileged here";
        }
        EXPECT_FALSE(file.openForReading(folder.file("locked.txt")));
    }
    // The same object has been through several failed opens; it must still count as closed, and
    // reading from it must report failure instead of passing for an empty file.
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.readLines([](std::string_view) { return true; }));
}

// Bounds of a file and a line, just at and just past each, wherever the lines stand.
TEST(ReadLinesOfTest, AFileOrALinePastItsBoundIsTooLarge) {
    // The first number bounds the whole file in bytes, the second a single line without its end.
    constexpr ReadBounds kBounds{64, 8};
    struct Case {
        const char* name;
        std::string bytes;
        FileStatus status;
    };
    // The line end does not count towards the line: "12345678\r\n" holds 8 bytes and passes. The
    // file of 32 LFs and 32 "y" has exactly 64 bytes, so it is refused for its last line of 32
    // bytes and not for its size; 64 bare LFs pass and 65 do not.
    const Case cases[] = {
        {"a line as long as the bound, with CR LF", "12345678\r\nx\n", FileStatus::Done},
        {"a last line as long as the bound, with a CR", "x\n12345678\r", FileStatus::Done},
        {"a line one byte longer", "x\n123456789\n", FileStatus::TooLarge},
        {"a last line one byte longer", "x\n123456789", FileStatus::TooLarge},
        {"a file as large as the bound", std::string(32, '\n') + std::string(32, 'y'),
         FileStatus::TooLarge},
        {"a file as large as the bound of short lines", std::string(64, '\n'), FileStatus::Done},
        {"a file one byte larger", std::string(65, '\n'), FileStatus::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder folder;
        folder.write("lines.txt", c.bytes);
        const Descriptor file(open(folder.file("lines.txt").c_str(), O_RDONLY | O_CLOEXEC));
        const FileOutcome read = readLinesOf(
            file.get(), [](std::string_view) { return true; }, kBounds);
        EXPECT_EQ(read.status, c.status);
    }
}

// A stream whose size no fstat tells: the reader takes one byte past the file's bound and no
// more, and holds no line past the line's bound, whatever follows.
TEST(ReadLinesOfTest, NothingPastABoundAndOneByteIsRead) {
    struct Case {
        const char* what;
        ReadBounds bounds;
        std::string bytes;
        std::size_t left;
    };
    const Case cases[] = {
        {"a file's bound", {100, 0, 0}, std::string(150, '\n'), 49},
        {"a line's bound in one read", {0, 10, 0}, std::string(150, 'x'), 0},
        {"a count of lines", {0, 0, 3}, "a\nb\nc\nd\ne\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2] = {-1, -1};
        ASSERT_EQ(pipe(ends), 0);
        const Descriptor reading(ends[0]);
        Descriptor writing(ends[1]);
        ASSERT_EQ(write(writing.get(), c.bytes.data(), c.bytes.size()),
                  static_cast<ssize_t>(c.bytes.size()));
        writing.close();
        std::size_t longest = 0;
        const FileOutcome read = readLinesOf(
            reading.get(),
            [&longest](std::string_view line) {
                longest = std::max(longest, line.size());
                return true;
            },
            c.bounds);
        EXPECT_EQ(read.status, FileStatus::TooLarge) << std::strerror(read.error);
        EXPECT_LE(longest, c.bounds.lineBytes == 0 ? 1 : c.bounds.lineBytes);
        std::string rest(256, '\0');
        const ssize_t got = ::read(reading.get(), rest.data(), rest.size());
        EXPECT_EQ(got, static_cast<ssize_t>(c.left)) << "bytes left unread";
    }
}

}  // namespace
}  // namespace skarmo::platform
