/*
 * Tests the character grid that paints font glyphs into a pixel buffer and keeps a row and column,
 * both counted from 1. The fixture owns the buffer and gives its address to the grid; a test
 * prints, then reads text and colours back through screen() or looks at single pixels. Much of it
 * concerns the position: text wraps after column 80, and going past row 60 leaves a scroll pending
 * until something needs the new row.
 */
#include "platform/text_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font.h"
#include "support/screen_reader.h"

namespace skarmo::platform {
namespace {

class TextGridTest : public ::testing::Test {
protected:
    // The buffer gets its full size before its address is handed over, and must not be resized
    // afterwards, since that could move the pixels away from the address the grid was given.
    TextGridTest() : pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, kBlack) {
        grid.attach(pixels.data());
    }

    // Makes a new Screen from the pixels on each call. Tests that print again call it again
    // instead of relying on an earlier one.
    testing::Screen screen() const { return testing::Screen(pixels); }

    std::vector<std::uint32_t> pixels;
    TextGrid grid;
};

TEST_F(TextGridTest, PrintPaintsGlyphsInForegroundAndBackground) {
    grid.setForeground(0xFF112233);
    grid.setBackground(0xFF445566);
    grid.setPosition(3, 5);
    grid.print("Hi!");
    const auto shown = screen();
    EXPECT_EQ(shown.text(3, 5, 3), "Hi!");
    const testing::Cell& h = shown.cell(3, 5);
    EXPECT_EQ(h.foreground, 0xFF112233U);
    EXPECT_EQ(h.background, 0xFF445566U);
    // The cell to the left of the text still has the fixture's fill, so print paints nothing
    // before its start. Three characters from column 5 leave the position at column 8.
    EXPECT_EQ(shown.cell(3, 4).background, kBlack);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.column(), 8);
}

TEST_F(TextGridTest, FullBlockFillsItsCellWithTheForeground) {
    grid.setForeground(0xFFABCDEF);
    // Byte 0xDB is the full block of code page 437, so no background pixel may remain in the cell.
    // Pixel 8 of the top row belongs to the next cell and must stay untouched.
    grid.print("\xDB");
    for (int py = 0; py < kCellSize; ++py) {
        for (int px = 0; px < kCellSize; ++px) {
            ASSERT_EQ(testing::pixelAt(pixels.data(), px, py), 0xFFABCDEFU);
        }
    }
    EXPECT_EQ(testing::pixelAt(pixels.data(), 8, 0), kBlack);
}

// Every glyph, so that each byte of glyph bits is painted right, in colours that differ in every
// byte and change from one print to the next, in one text of three characters or alone.
TEST(TextGridGlyphsTest, EveryGlyphPaintsItsPixelsInForegroundAndTheRestInBackground) {
    struct Colours {
        Colour foreground;
        Colour background;
    };
    constexpr Colours kColours[] = {{0x5A3C96E1, 0xA5C3691E}, {0xFF00FF00, 0x00FF00FF}};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    TextGrid grid;
    grid.attach(pixels.data());
    // Steps by three, so code 255 is printed alone. A group may cross the right edge: 78, 79 and
    // 80 start at row 1, column 79, and 80 wraps to row 2, column 1, which is just where the check
    // below computes it to be.
    for (int code = 0; code < 256; code += 3) {
        const Colours& colours = kColours[(code / 3) % 2];
        grid.setForeground(colours.foreground);
        grid.setBackground(colours.background);
        grid.setPosition(code / kTextColumns + 1, code % kTextColumns + 1);
        std::string text;
        for (int next = code; next < std::min(code + 3, 256); ++next) {
            text += static_cast<char>(next);
        }
        grid.print(text);
    }
    for (int code = 0; code < 256; ++code) {
        // The same formula as in the printing loop: codes 0 to 2 have the first pair of colours, 3
        // to 5 the second, and so on. Both places must change together.
        const Colours& colours = kColours[(code / 3) % 2];
        const int row = code / kTextColumns + 1;
        const int column = code % kTextColumns + 1;
        for (int py = 0; py < kCellSize; ++py) {
            for (int px = 0; px < kCellSize; ++px) {
                // The highest bit of a font byte is the leftmost pixel: px 0 tests 0x80 and px 7
                // tests 0x01.
                const bool set = (kFont[code][py] & (0x80U >> px)) != 0;
                ASSERT_EQ(testing::pixelAt(pixels.data(), (column - 1) * kCellSize + px,
                                           (row - 1) * kCellSize + py),
                          set ? colours.foreground : colours.background)
                    << "glyph " << code << ", pixel " << px << "," << py;
            }
        }
    }
}

struct PositionCase {
    const char* name;
    int startRow;
    int startColumn;
    std::string text;
    bool lineEnd;
    int row;
    int column;

    friend void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }
};

// Takes the parameter through WithParamInterface because TextGridTest already derives from Test;
// TestWithParam would add a second Test base.
class TextGridPositionTest : public TextGridTest,
                             public ::testing::WithParamInterface<PositionCase> {};

TEST_P(TextGridPositionTest, AdvancesAsTheRulesSay) {
    const PositionCase& c = GetParam();
    grid.setPosition(c.startRow, c.startColumn);
    grid.print(c.text);
    if (c.lineEnd) {
        grid.lineEnd();
    }
    EXPECT_EQ(grid.row(), c.row);
    EXPECT_EQ(grid.column(), c.column);
}

// From row 1, column 79, "a" and "b" fill the row and "c" lands at row 2, column 1, which leaves
// column 2. Eighty characters from row 7 already wrap to row 8, so the line end moves on to row 9.
// Ten characters from column 71 of row 60 end in the last cell, and the row becomes kPendingRow
// instead of 61. Row 99 is clamped to 60 and column -3 to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextGridPositionTest,
    ::testing::Values(PositionCase{"WrapsAfterColumn80", 1, 79, "abc", false, 2, 2},
                      PositionCase{"LineEndGoesToColumnOneOfNextRow", 4, 10, "abc", true, 5, 1},
                      PositionCase{"EightyCharactersAndLineEndMoveTwoRows", 7, 1,
                                   std::string(80, 'x'), true, 9, 1},
                      PositionCase{"EndingAfterLastCellLeavesScrollPending", 60, 71,
                                   std::string(10, 'x'), false, TextGrid::kPendingRow, 1},
                      PositionCase{"LineEndOnLastRowLeavesScrollPending", 60, 1, "x", true,
                                   TextGrid::kPendingRow, 1},
                      PositionCase{"PositionsOutsideTheGridAreClamped", 99, -3, "", false, 60, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextGridTest, PendingScrollHappensOnlyWhenTheNextCharacterNeedsTheRow) {
    grid.setPosition(1, 1);
    grid.print("top");
    grid.setPosition(60, 1);
    grid.print("bottom");
    // A line end on row 60 moves no pixels: both texts are still where they were printed.
    grid.lineEnd();
    EXPECT_EQ(screen().text(1, 1, 3), "top");
    EXPECT_EQ(screen().text(60, 1, 6), "bottom");

    // The first character needs a row, so the grid moves up by one before it is painted: "bottom"
    // goes to row 59, and the blank row 2 takes the place of "top".
    grid.print("next");
    const auto shown = screen();
    EXPECT_EQ(shown.text(1, 1, 3), "   ");
    EXPECT_EQ(shown.text(59, 1, 6), "bottom");
    EXPECT_EQ(shown.text(60, 1, 4), "next");
    EXPECT_EQ(grid.row(), 60);
    EXPECT_EQ(grid.column(), 5);
}

TEST_F(TextGridTest, NewPositionOrClearCancelsPendingScroll) {
    grid.setPosition(1, 1);
    grid.print("keep");
    grid.setPosition(60, 80);
    // Fills the very last cell, which leaves a scroll pending. Were it still pending after the new
    // position, printing "y" would push "keep" off row 1.
    grid.print("x");
    ASSERT_EQ(grid.row(), TextGrid::kPendingRow);
    grid.setPosition(2, 1);
    grid.print("y");
    EXPECT_EQ(screen().text(1, 1, 4), "keep");

    grid.setPosition(60, 1);
    grid.lineEnd();
    // Has to drop the pending scroll as well as the content: "z" then lands on row 1, and the
    // blank beside it shows that the "e" of "keep" is gone.
    grid.clear();
    EXPECT_EQ(grid.row(), 1);
    grid.print("z");
    EXPECT_EQ(screen().text(1, 1, 2), "z ");
}

TEST_F(TextGridTest, HeadingAndFiftyNineLinesFillTheGridAndTheSixtiethScrolls) {
    grid.print("heading");
    grid.lineEnd();
    for (int line = 1; line <= 59; ++line) {
        grid.print("line " + std::to_string(line));
        grid.lineEnd();
    }
    EXPECT_EQ(screen().text(1, 1, 7), "heading");
    EXPECT_EQ(screen().text(60, 1, 7), "line 59");

    grid.print("line 60");
    grid.lineEnd();
    const auto shown = screen();
    EXPECT_EQ(shown.text(1, 1, 7), "line 1 ");
    EXPECT_EQ(shown.text(59, 1, 7), "line 59");
    EXPECT_EQ(shown.text(60, 1, 7), "line 60");
}

TEST_F(TextGridTest, ScrollFillsTheNewRowWithTheBackground) {
    grid.setBackground(0xFF0000FF);
    grid.setPosition(60, 1);
    grid.lineEnd();
    // The first line end leaves the scroll pending; this one needs row 60, so it carries that
    // scroll out and leaves another pending. Row 59 is therefore the old black row 60, and just
    // one new row has the background.
    grid.lineEnd();
    const auto shown = screen();
    EXPECT_EQ(shown.cell(60, 40).background, 0xFF0000FFU);
    EXPECT_EQ(shown.cell(59, 40).background, kBlack);
}

TEST_F(TextGridTest, WithoutPixelsOnlyThePositionMoves) {
    TextGrid detached;
    // With no buffer attached there is nowhere to paint, yet the position follows the same rules:
    // 80 characters fill row 1 and five more leave column 6 of row 2.
    detached.print(std::string(85, 'x'));
    EXPECT_EQ(detached.row(), 2);
    EXPECT_EQ(detached.column(), 6);
    detached.clear();
    EXPECT_EQ(detached.row(), 1);
}

}  // namespace
}  // namespace skarmo::platform
