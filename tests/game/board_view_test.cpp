#include "game/board_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/cell_look.h"
#include "game/sprite.h"
#include "support/game_fixture.h"

namespace skarmo::game {
namespace {

using testing::put;
using testing::putPlayer;
using testing::putRobots;

using testing::pixelAt;

constexpr std::uint32_t kBlackPixel = platform::kBlack;

class BoardViewTest : public testing::GameFixture {
protected:
    // One of each kind, two of them in the corners the view must reach.
    void layOutSample() {
        putPlayer(game, {5, 7});
        put(game, CellKind::Exit, {80, 58});
        put(game, CellKind::Debris, {1, 1});
        putRobots(game, {GridPoint(40, 30)});
    }
};

struct Placed {
    int row;
    int column;
    char glyph;
    platform::Colour colour;
    const Sprite* sprite;
};

const std::vector<Placed> kSample = {
    {7, 5, '@', 0xFFFF7E00, &spritePlayer},
    {58, 80, '<', 0xFF00BFFF, &spriteExit},
    {1, 1, '*', 0xFFF0DC82, &spriteDebris},
    {30, 40, 'R', 0xFFB31B1B, &spriteRobot},
};

TEST_F(BoardViewTest, AsciiModeShowsEachKindAsItsGlyphAndColourOnBlack) {
    layOutSample();
    game.asciiMode = -1;
    drawBoard(game);
    const testing::Screen shown = live();
    for (const Placed& p : kSample) {
        const testing::Cell& cell = shown.cell(p.row, p.column);
        EXPECT_EQ(cell.character, p.glyph) << p.row << "," << p.column;
        EXPECT_EQ(cell.foreground, p.colour);
        EXPECT_EQ(cell.background, kBlackPixel);
    }
    std::vector<std::string> rows(60);
    rows[0] = "*";
    rows[6] = "    @";
    rows[29] = std::string(39, ' ') + "R";
    rows[57] = std::string(79, ' ') + "<";
    rows[58] = "SKARMO  Level: 1 Score: 0";
    std::string dump;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        dump += rows[i] + (i + 1 < rows.size() ? "\n" : "");
    }
    EXPECT_EQ(shown.dump(), dump);
    EXPECT_EQ(shown.cell(59, 1).foreground, platform::kWhite);
}

TEST_F(BoardViewTest, GraphicalModeShowsTheSpritesPixelForPixel) {
    layOutSample();
    drawBoard(game);
    const std::uint32_t* pixels = platform::frameBuffer();
    for (const Placed& p : kSample) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                const SpritePixel& element = p.sprite->at(i, j);
                const std::uint32_t expected = element.opaque == 1 ? element.colour : kBlackPixel;
                ASSERT_EQ(pixelAt(pixels, (p.column - 1) * 8 + j, (p.row - 1) * 8 + i), expected)
                    << "cell " << p.row << "," << p.column << " pixel " << i << "," << j;
            }
        }
    }
    const testing::Screen shown = live();
    EXPECT_EQ(shown.row(59).substr(0, 26), "SKARMO  Level: 1 Score: 0 ");
    EXPECT_EQ(shown.row(60), std::string(80, ' '));
    EXPECT_EQ(shown.cell(60, 1).background, kBlackPixel);
    EXPECT_EQ(shown.cell(2, 2).background, kBlackPixel);
}

TEST_F(BoardViewTest, BothModesDrawTheSameCells) {
    layOutSample();
    game.asciiMode = -1;
    drawBoard(game);
    const testing::Screen ascii = live();
    game.asciiMode = 0;
    drawBoard(game);
    const testing::Screen graphical = live();
    for (int row = 1; row <= 58; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool inAscii = ascii.cell(row, column).character != ' ';
            const bool inGraphical = !graphical.cell(row, column).matched ||
                                     graphical.cell(row, column).background != kBlackPixel;
            EXPECT_EQ(inAscii, inGraphical) << row << "," << column;
        }
    }
}

TEST_F(BoardViewTest, OnlyTheBoardDecidesWhatIsShown) {
    putRobots(game, {GridPoint(10, 10)});
    put(game, CellKind::Debris, {10, 10});
    put(game, static_cast<CellKind>(7), {11, 10});
    game.asciiMode = -1;
    drawBoard(game);
    EXPECT_EQ(live().text(10, 10, 2), "* ");
}

TEST_F(BoardViewTest, StatusLineShowsTheCountersInPlainDecimal) {
    struct Case {
        std::int32_t level;
        std::int32_t score;
        std::string line;
    };
    const std::vector<Case> cases = {
        {12, 143, "SKARMO  Level: 12 Score: 143"},
        {101, 1610, "SKARMO  Level: 101 Score: 1610"},
        {1, -5, "SKARMO  Level: 1 Score: -5"},
    };
    for (const Case& c : cases) {
        game.level = c.level;
        game.score = c.score;
        drawBoard(game);
        const std::string row = live().row(59);
        EXPECT_EQ(row, c.line + std::string(80 - c.line.size(), ' '));
    }
}

TEST_F(BoardViewTest, TheFrameIsCompletedOnceAndWhole) {
    layOutSample();
    platform::print("stale");
    backend.keepFrames();
    std::vector<std::string> statusLines;
    backend.onFrame([&statusLines](std::uint64_t, const std::uint32_t* pixels) {
        statusLines.push_back(testing::Screen(pixels).text(59, 1, 16));
    });
    drawBoard(game);
    ASSERT_EQ(statusLines.size(), 1U);
    EXPECT_EQ(statusLines[0], "SKARMO  Level: 1");
    EXPECT_FALSE(platform::screenLocked());
    EXPECT_EQ(testing::Screen(backend.completedFrame()).text(1, 1, 5), "?    ");
}

TEST(SpriteTest, EachSpriteHasItsColoursInTheirCounts) {
    struct Case {
        const char* name;
        const Sprite* sprite;
        // Counts opaque elements by colour. The robot's 24 and 4 leave 36 of its 64 elements
        // clear.
        std::map<std::uint32_t, int> counts;
    };
    const std::vector<Case> cases = {
        {"robot", &spriteRobot, {{0x00FF0000, 24}, {0x00FFFF00, 4}}},
        {"debris", &spriteDebris, {{0x00918151, 19}, {0x007B3F00, 8}}},
        {"exit",
         &spriteExit,
         {{0x00007FFF, 29}, {0x000064C8, 11}, {0x00FFFFFF, 1}, {0x00FFFF00, 7}}},
        {"player", &spritePlayer, {{0x00FFC0CB, 4}, {0x00C8C800, 6}, {0x00009600, 14}}},
    };
    for (const Case& c : cases) {
        std::map<std::uint32_t, int> counts;
        for (const SpritePixel& pixel : c.sprite->pixels) {
            EXPECT_TRUE(pixel.opaque == 0 || pixel.opaque == 1) << c.name;
            if (pixel.opaque == 1) {
                ++counts[pixel.colour];
            } else {
                EXPECT_EQ(pixel.colour, 0U) << c.name;
            }
        }
        EXPECT_EQ(counts, c.counts) << c.name;
        EXPECT_EQ(c.sprite->lowRow, 0);
        EXPECT_EQ(c.sprite->highRow, 7);
        EXPECT_EQ(c.sprite->lowColumn, 0);
        EXPECT_EQ(c.sprite->highColumn, 7);
    }
}

// The counts above would still match if a sprite were mirrored or turned, so these positions pin
// down its orientation. With columns 0 and 7 clear, the exit's 48 opaque elements fill the other 8
// by 6.
TEST(SpriteTest, TellingPixelsStandWhereTheyBelong) {
    EXPECT_EQ(spriteExit.at(4, 3).colour, 0x00FFFFFFU);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(spriteExit.at(i, 0).opaque, 0);
        EXPECT_EQ(spriteExit.at(i, 7).opaque, 0);
        for (int j = 0; j < 8 && i < 3; ++j) {
            EXPECT_EQ(spriteDebris.at(i, j).opaque, 0);
        }
    }
    EXPECT_EQ(spriteRobot.at(4, 0).colour, 0x00FFFF00U);
    EXPECT_EQ(spriteRobot.at(1, 3).colour, 0x00FFFF00U);
    EXPECT_EQ(spritePlayer.at(0, 3).colour, 0x00FFC0CBU);
    EXPECT_EQ(spritePlayer.at(3, 1).colour, 0x00C8C800U);
}

class DrawSpriteTest : public testing::GameFixture {
protected:
    // The sprites' colours have a top byte of 0 and this one has FF, so an untouched pixel cannot
    // be taken for a drawn one.
    static constexpr std::uint32_t kBeneath = 0xFF123456;

    DrawSpriteTest() {
        std::uint32_t* pixels = platform::frameBuffer();
        std::fill_n(pixels, 640 * 480, kBeneath);
    }
};

TEST_F(DrawSpriteTest, WritesOnlyTheOpaquePixelsOfItsCell) {
    struct Case {
        int row;
        int column;
    };
    // Row 60 lies below the board's 58 rows: drawSprite is bound by the screen, not by the board.
    for (const Case c : {Case{1, 1}, Case{58, 80}, Case{60, 80}, Case{37, 20}}) {
        drawSprite(spriteRobot, c.row, c.column);
        const std::uint32_t* pixels = platform::frameBuffer();
        const int top = (c.row - 1) * 8;
        const int left = (c.column - 1) * 8;
        for (int py = 0; py < 480; ++py) {
            for (int px = 0; px < 640; ++px) {
                const bool inside = py >= top && py < top + 8 && px >= left && px < left + 8;
                const SpritePixel* element =
                    inside ? &spriteRobot.at(py - top, px - left) : nullptr;
                const std::uint32_t expected =
                    element != nullptr && element->opaque == 1 ? element->colour : kBeneath;
                ASSERT_EQ(pixelAt(pixels, px, py), expected) << px << "," << py;
            }
        }
        // Without the refill the next case would find this robot still on the screen.
        std::fill_n(platform::frameBuffer(), 640 * 480, kBeneath);
    }
}

TEST_F(DrawSpriteTest, CellsOffTheScreenWriteNothing) {
    // Row 61 would start at pixel row 480 and column 81 at pixel 640, the first ones past the
    // edges. The extreme values times 8 do not fit in 32 bits, and must not end up on the screen
    // either.
    for (const auto& [row, column] :
         {std::pair{61, 1}, std::pair{1, 81}, std::pair{0, 0}, std::pair{-4, 200},
          std::pair{1000, -1000}, std::pair{INT32_MAX, INT32_MIN}}) {
        drawSprite(spritePlayer, row, column);
    }
    const std::uint32_t* pixels = platform::frameBuffer();
    EXPECT_TRUE(std::all_of(pixels, pixels + 640 * 480,
                            [](std::uint32_t pixel) { return pixel == kBeneath; }));
}

// A sprite whose bounds are not 0..7 takes its cell size and its elements from the bounds.
TEST_F(DrawSpriteTest, ASpriteOfOtherBoundsDrawsOnlyTheElementsWithinThem) {
    Sprite small = spriteExit;
    small.lowRow = 1;
    small.highRow = 5;
    small.lowColumn = 2;
    small.highColumn = 6;
    drawSprite(small, 3, 4);
    // The cell size is the high bound plus 1, here 6 rows by 7 columns; the low bounds do not
    // shrink it. Cell (3, 4) starts at pixel row 12, column 21, so its first drawn element, (1,
    // 2), lands at row 13, column 23.
    const int top = 2 * 6;
    const int left = 3 * 7;
    const std::uint32_t* pixels = platform::frameBuffer();
    for (int py = 0; py < 40; ++py) {
        for (int px = 0; px < 60; ++px) {
            const int i = py - top;
            const int j = px - left;
            const bool within = i >= 1 && i <= 5 && j >= 2 && j <= 6;
            const std::uint32_t expected =
                within && small.at(i, j).opaque == 1 ? small.at(i, j).colour : kBeneath;
            ASSERT_EQ(pixelAt(pixels, px, py), expected) << px << "," << py;
        }
    }
}

// A 7 x 7 sprite takes cells of 7 x 7 pixels, so a cell can stand partly past the right edge;
// the robot's transparent elements inside the bounds must leave what lies beneath.
TEST_F(DrawSpriteTest, ASpriteOfOtherBoundsIsClippedAtTheRightEdgeAndSkipsItsClearElements) {
    Sprite small = spriteRobot;
    small.highRow = 6;
    small.highColumn = 6;
    struct Case {
        int row;
        int column;
    };
    // Column 92 starts at pixel 637: three of its seven columns are on the screen.
    for (const Case c : {Case{3, 92}, Case{10, 20}}) {
        drawSprite(small, c.row, c.column);
        const int top = (c.row - 1) * 7;
        const int left = (c.column - 1) * 7;
        const std::uint32_t* pixels = platform::frameBuffer();
        // The whole screen is compared because a sprite that wrapped instead of being clipped
        // would show at the left edge: in a buffer 640 wide, column 640 of one row is column 0 of
        // the next.
        for (int py = 0; py < 480; ++py) {
            for (int px = 0; px < 640; ++px) {
                const int i = py - top;
                const int j = px - left;
                const bool within = i >= 0 && i <= 6 && j >= 0 && j <= 6;
                const std::uint32_t expected =
                    within && small.at(i, j).opaque == 1 ? small.at(i, j).colour : kBeneath;
                ASSERT_EQ(pixelAt(pixels, px, py), expected)
                    << "cell " << c.row << "," << c.column << " pixel " << px << "," << py;
            }
        }
        std::fill_n(platform::frameBuffer(), 640 * 480, kBeneath);
    }
}

TEST(DrawSpriteWithoutWindowTest, DoesNothing) {
    // A backend built with false refuses the window, so there is no frame buffer and drawSprite
    // has to return before it writes.
    platform::HeadlessBackend backend(false);
    const platform::BackendScope scope(backend);
    EXPECT_FALSE(platform::openWindow(640, 480));
    drawSprite(spriteRobot, 1, 1);
    EXPECT_EQ(platform::frameBuffer(), nullptr);
}

}  // namespace
}  // namespace skarmo::game
