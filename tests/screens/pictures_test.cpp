/*
 * Checks three fixed pictures cell by cell: their lettering, pinned rows, colour mix, and the
 * shapes of halo, disc, shadow and robot. Small colour predicates such as isWarm and isFigureWhite
 * classify a packed colour, while Region boxes and Grid templates say where things belong, both in
 * the pictures' own 1-based rows and columns. Most tests walk a picture with forEachCell or a
 * bounded loop, read cells through at, and compare what they find with these constants. The tests
 * share no mutable state and can run in any order, but several lean on one another's facts, such
 * as the box that limits tinted cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "screens/pictures.h"
#include "support/named_pictures.h"

namespace skarmo::screens {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// Colours are packed as 0xAARRGGBB. The channel comes back as a signed int so that callers can
// subtract two levels and get a negative step.
int red(std::uint32_t colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}
int green(std::uint32_t colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
int blue(std::uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}

// Alpha is left out of the comparison, and black and white count as neutral too; isGrey is the
// stricter test.
bool isNeutral(std::uint32_t colour) {
    return red(colour) == green(colour) && green(colour) == blue(colour);
}
// A neutral grey strictly between black and white.
bool isGrey(std::uint32_t colour) {
    return isNeutral(colour) && colour != kWhite && colour != kBlack;
}
// The colour range of the button and everything painted on it.
bool isWarm(std::uint32_t colour) {
    const int r = red(colour);
    const int g = green(colour);
    const int b = blue(colour);
    // Equal channels pass as well: 0xFFE0E0E0 meets each of these bounds. The opacity test
    // therefore sorts out neutral cells with isNeutral before it asks this, and isOrangeRed adds a
    // green limit that no grey with red of 0xD2 or more can meet.
    return r >= 0xD2 && g >= 0x3A && g <= 0xFE && b <= 0xFE && g <= r && b <= g;
}
// The robots' white, allowing for the orange that shows through a partly covered cell.
bool isFigureWhite(std::uint32_t colour) {
    // The weakest channel decides, so a slight orange tint still passes: 0xFFF9E3DF has a minimum
    // of 0xDF and counts, while 0xFFFAC8B7 has 0xB7 and does not. Pale halo greys pass too, which
    // is why the figure search stays within kInnerDisc.
    return std::min({red(colour), green(colour), blue(colour)}) >= 0xD8;
}

// All four edges are inclusive and 1-based, so {13, 17, 48, 64} covers 36 rows and 48 columns. The
// order is top, left, bottom, right, and swapping two values would still compile.
struct Region {
    int top;
    int left;
    int bottom;
    int right;

    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
};

constexpr Region kDiscBox{13, 17, 48, 64};
constexpr Region kSharedFigure{21, 28, 40, 53};
constexpr Region kSplashFigure{21, 31, 41, 50};
// Lies wholly on the disc: every light cell in it belongs to a figure.
constexpr Region kInnerDisc{20, 24, 41, 57};

// A block of lettering as a template: 'X' marks a black cell and any other character the ground.
// top and left are the picture coordinates of the first character of the first row. The views
// point at string literals, which live as long as the program.
struct Grid {
    const char* word;
    int top;
    int left;
    std::vector<std::string_view> rows;
};

// Covers rows 3 to 8 and columns 25 to 53. The first string starts with seven X, so row 3 is black
// in columns 25 to 31.
const Grid kGame{"GAME",
                 3,
                 25,
                 {
                     "XXXXXXX......................",
                     "X.....X....X....X....X..XXXXX",
                     "X.........X.X...XX..XX..X....",
                     "X..XXXX..XX.XX..X.XX.X..XXX..",
                     "X.....X..XXXXX..X.XX.X..X....",
                     "XXXXXXX.XX...XX.X....X..XXXXX",
                 }};
const Grid kOver{"OVER",
                 53,
                 27,
                 {
                     "XXXXXXX.....................",
                     "X.....X.X....X..XXXXX..XXXXX",
                     "X.....X..X..X...X......X...X",
                     "X.....X..XX.X...XXX....XXXXX",
                     "X.....X...XX....X......X.XX.",
                     "XXXXXXX...XX....XXXXX..X..XX",
                 }};
const Grid kYou{"YOU",
                2,
                29,
                {
                    "XX...XX..............",
                    ".XX.XX..XXXXXX..X...X",
                    "..XXX...X....X..X...X",
                    "...X....X....X..X...X",
                    "...X....X....X..X...X",
                    "...X....XXXXXX..XXXXX",
                }};
const Grid kWin{"WIN!",
                54,
                31,
                {
                    "X...X...X.............XX",
                    ".X..XX.X...X..X....X..XX",
                    ".X.X.X.X...X..XXX..X..XX",
                    ".XXX.X.X...X..X.XX.X....",
                    "..XX.XX....X..X..XXX..XX",
                    "..X...X....X..X....X..XX",
                }};

bool gridIsBlackAt(const Grid& grid, int row, int column) {
    const int line = row - grid.top;
    const int offset = column - grid.left;
    // The line has to be checked before the offset, because the offset check indexes rows with it.
    if (line < 0 || line >= static_cast<int>(grid.rows.size()) || offset < 0 ||
        offset >= static_cast<int>(grid.rows[static_cast<std::size_t>(line)].size())) {
        return false;
    }
    return grid.rows[static_cast<std::size_t>(line)][static_cast<std::size_t>(offset)] == 'X';
}

using testing::kAll;
using testing::Named;

// Visits cells row by row, starting at 1 to match the coordinates that at takes. A return inside
// the passed lambda skips just that one cell.
template <typename Check>
void forEachCell(Check check) {
    for (int row = 1; row <= kPictureRows; ++row) {
        for (int column = 1; column <= kPictureColumns; ++column) {
            check(row, column);
        }
    }
}

// --- Lettering -------------------------------------------------------------------------------

TEST(PictureLettering, EndPicturesCarryTheirWordsCellForCell) {
    const struct {
        const char* name;
        const Picture& picture;
        const Grid& grid;
        bool groundIsWhite;  // the words at the top stand on white, those at the bottom on shadow
    } cases[] = {
        {"defeat", defeatPicture, kGame, true},
        {"defeat", defeatPicture, kOver, false},
        {"victory", victoryPicture, kYou, true},
        {"victory", victoryPicture, kWin, false},
    };
    for (const auto& c : cases) {
        for (std::size_t line = 0; line < c.grid.rows.size(); ++line) {
            const int row = c.grid.top + static_cast<int>(line);
            // The sweep covers the full picture width rather than the template's, so the ground to
            // the left and right of the word is checked as well.
            for (int column = 1; column <= kPictureColumns; ++column) {
                SCOPED_TRACE(std::string(c.name) + " " + c.grid.word + " row " +
                             std::to_string(row) + " column " + std::to_string(column));
                const std::uint32_t colour = c.picture.at(row, column);
                if (gridIsBlackAt(c.grid, row, column)) {
                    EXPECT_EQ(colour, kBlack);
                } else if (c.groundIsWhite) {
                    EXPECT_EQ(colour, kWhite);
                } else {
                    // White has to be allowed here, because the shadow fades out to white towards
                    // the picture's edges.
                    EXPECT_TRUE(isNeutral(colour) && colour != kBlack);
                }
            }
        }
    }
}

// Works in both directions for the two end pictures: a black cell outside the templates fails, and
// so does a template cell that is not black. The splash has no template, so its black is only
// confined to a box, and the next test looks at its letters.
TEST(PictureLettering, BlackAppearsOnlyInTheLettering) {
    const struct {
        const Picture& picture;
        std::vector<const Grid*> grids;
    } ends[] = {{defeatPicture, {&kGame, &kOver}}, {victoryPicture, {&kYou, &kWin}}};
    for (const auto& end : ends) {
        forEachCell([&](int row, int column) {
            const bool lettered =
                std::any_of(end.grids.begin(), end.grids.end(),
                            [&](const Grid* g) { return gridIsBlackAt(*g, row, column); });
            EXPECT_EQ(end.picture.at(row, column) == kBlack, lettered)
                << "row " << row << " column " << column;
        });
    }
    forEachCell([](int row, int column) {
        if (splashPicture.at(row, column) == kBlack) {
            // The extra parentheses are needed: the preprocessor does not treat braces as
            // grouping, so the commas in the Region would otherwise split the macro's argument.
            EXPECT_TRUE((Region{2, 16, 8, 66}.contains(row, column)))
                << "row " << row << " column " << column;
        }
    });
}

// The splash's letters, found from its black cells: six letters between columns 16 and 66,
// the first seven rows tall with a doubled left stem, the others six, with one to three white
// columns between them.
TEST(PictureLettering, SplashSpellsSixBlockLettersInRowsTwoToEight) {
    for (int row = 2; row <= 8; ++row) {
        for (int column = 1; column <= kPictureColumns; ++column) {
            const std::uint32_t colour = splashPicture.at(row, column);
            EXPECT_TRUE(colour == kWhite || colour == kBlack) << row << "," << column;
        }
    }
    struct Letter {
        int first;
        int last;
    };
    // Letters are found by projecting rows 2 to 8 onto the columns. Neighbouring columns with ink
    // join into one letter and a column without ink ends it, so two letters that touched would be
    // counted as one.
    std::vector<Letter> letters;
    for (int column = 1; column <= kPictureColumns; ++column) {
        bool inked = false;
        for (int row = 2; row <= 8; ++row) {
            inked = inked || splashPicture.at(row, column) == kBlack;
        }
        if (!inked) {
            continue;
        }
        if (!letters.empty() && letters.back().last == column - 1) {
            letters.back().last = column;
        } else {
            letters.push_back({column, column});
        }
    }
    // Must stop the test on failure, since the front and back calls below need a list that is not
    // empty.
    ASSERT_EQ(letters.size(), 6u);
    EXPECT_GE(letters.front().first, 16);
    EXPECT_LE(letters.back().last, 66);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        SCOPED_TRACE("letter " + std::to_string(i + 1));
        const int width = letters[i].last - letters[i].first + 1;
        EXPECT_TRUE(width == 6 || width == 7) << width;
        if (i > 0) {
            const int gap = letters[i].first - letters[i - 1].last - 1;
            EXPECT_TRUE(gap >= 1 && gap <= 3) << gap;
        }
        const auto rowInked = [&](int row) {
            for (int column = letters[i].first; column <= letters[i].last; ++column) {
                if (splashPicture.at(row, column) == kBlack) {
                    return true;
                }
            }
            return false;
        };
        // Only the first letter may reach row 2, while all six have ink in rows 3 and 8. That
        // makes the first seven rows tall and the others six.
        EXPECT_EQ(rowInked(2), i == 0);
        EXPECT_TRUE(rowInked(3));
        EXPECT_TRUE(rowInked(8));
    }
    int doubled = 0;
    for (int row = 2; row <= 8; ++row) {
        const int first = letters.front().first;
        // Adds one for a row that starts black, black, white at the letter's left edge. A
        // horizontal bar has black in the third cell too and so does not count as a stem.
        doubled += splashPicture.at(row, first) == kBlack &&
                   splashPicture.at(row, first + 1) == kBlack &&
                   splashPicture.at(row, first + 2) == kWhite;
    }
    EXPECT_GE(doubled, 2) << "the first letter's left stem is two cells wide";
}

// The end pictures sit close to both limits. The templates hold 71 + 66 = 137 black cells for
// kGame and kOver, and 45 + 53 = 98 for kYou and kWin, so redrawing a letter by a few cells can
// push a picture out of the range.
TEST(PictureLettering, BlackCellsAreFewAndOnlyLetters) {
    for (const Named& named : kAll) {
        int black = 0;
        forEachCell([&](int row, int column) { black += named.picture.at(row, column) == kBlack; });
        EXPECT_GE(black, 95) << named.name;
        EXPECT_LE(black, 140) << named.name;
    }
}

// --- Rows fixed by the design ----------------------------------------------------------------

TEST(PictureRows, WhiteRowsAreWhiteFromEdgeToEdge) {
    // These rows frame the lettering and depend on the order of kAll. The kGame and kOver
    // templates fill rows 3 to 8 and 53 to 58, which leaves 2 and 59 white for kAll[1]; kYou and
    // kWin fill rows 2 to 7 and 54 to 59, which leaves row 8 for kAll[2].
    const struct {
        const Named named;
        std::vector<int> rows;
    } cases[] = {
        {kAll[0], {1, 59, 60}},
        {kAll[1], {1, 2, 59, 60}},
        {kAll[2], {1, 8, 60}},
    };
    for (const auto& c : cases) {
        for (const int row : c.rows) {
            for (int column = 1; column <= kPictureColumns; ++column) {
                EXPECT_EQ(c.named.picture.at(row, column), kWhite)
                    << c.named.name << " row " << row << " column " << column;
            }
        }
    }
}

TEST(PictureRows, DefeatEyeRowHoldsTheGivenColours) {
    // Inclusive column runs that cover columns 1 to 80 with no gap or overlap, so the whole row is
    // pinned. Victory's row 26 is pinned through this as well, because the two end pictures must
    // match outside their lettering rows.
    const struct {
        int first;
        int last;
        std::uint32_t colour;
    } runs[] = {
        {1, 12, 0xFFFFFFFF},  {13, 13, 0xFFEAEAEA}, {14, 14, 0xFFE1E1E1}, {15, 15, 0xFFE8E8E8},
        {16, 17, 0xFFECECEC}, {18, 18, 0xFFE8E4D2}, {19, 19, 0xFFD65D2A}, {20, 20, 0xFFFE460E},
        {21, 21, 0xFFFF5810}, {22, 22, 0xFFFF6810}, {23, 23, 0xFFFF7311}, {24, 24, 0xFFFF7911},
        {25, 25, 0xFFFF933A}, {26, 26, 0xFFFF9C4C}, {27, 27, 0xFFFF984B}, {28, 28, 0xFFFF8F43},
        {29, 29, 0xFFFF803F}, {30, 30, 0xFFFAC8B7}, {31, 31, 0xFFFCFCFC}, {32, 32, 0xFFFDFDFD},
        {33, 33, 0xFFFCFCFC}, {34, 34, 0xFFE89C90}, {35, 35, 0xFFFA6240}, {36, 36, 0xFFFF673F},
        {37, 37, 0xFFFC6746}, {38, 38, 0xFFF9E3DF}, {39, 41, 0xFFFDFDFD}, {42, 42, 0xFFFCFCFC},
        {43, 43, 0xFFE88679}, {44, 44, 0xFFFB5F3F}, {45, 45, 0xFFFF613F}, {46, 46, 0xFFFB664E},
        {47, 47, 0xFFF9F0EF}, {48, 49, 0xFFFDFDFD}, {50, 50, 0xFFFBFAFA}, {51, 51, 0xFFF1704E},
        {52, 52, 0xFFFF7C40}, {53, 53, 0xFFFF8847}, {54, 54, 0xFFFF8E4B}, {55, 55, 0xFFFF914C},
        {56, 56, 0xFFFF873A}, {57, 57, 0xFFFF6C11}, {58, 58, 0xFFFF6810}, {59, 59, 0xFFFF5F10},
        {60, 60, 0xFFFF520F}, {61, 61, 0xFFFF430E}, {62, 62, 0xFFE63F12}, {63, 63, 0xFFE1CDAA},
        {64, 64, 0xFFECECEB}, {65, 65, 0xFFECECEC}, {66, 66, 0xFFE8E8E8}, {67, 67, 0xFFE1E1E1},
        {68, 68, 0xFFE8E8E8}, {69, 80, 0xFFFFFFFF},
    };
    for (const auto& run : runs) {
        for (int column = run.first; column <= run.last; ++column) {
            EXPECT_EQ(defeatPicture.at(26, column), run.colour) << "column " << column;
        }
    }
}

TEST(PictureRows, DefeatShadowRowPassesTheGivenGreysMonotonically) {
    // Anchors must stay in ascending column order, because the loop below walks from each one to
    // the next.
    const struct {
        int column;
        int level;
    } anchors[] = {
        {1, 0xFF},  {2, 0xFF},  {3, 0xFE},  {10, 0xF0}, {18, 0xC0}, {23, 0xA4},
        {27, 0x95}, {32, 0x8B}, {40, 0xBA}, {41, 0xBA}, {49, 0x8C}, {59, 0xAB},
        {67, 0xDE}, {73, 0xF8}, {77, 0xFE}, {78, 0xFE}, {79, 0xFF}, {80, 0xFF},
    };
    // Once all three channels are known to be equal, reading red alone is enough to give the
    // level.
    for (int column = 1; column <= kPictureColumns; ++column) {
        EXPECT_TRUE(isNeutral(defeatPicture.at(51, column))) << "column " << column;
    }
    for (const auto& anchor : anchors) {
        EXPECT_EQ(red(defeatPicture.at(51, anchor.column)), anchor.level)
            << "column " << anchor.column;
    }
    // Between two given columns the greys only fall or only rise, as the given ones do.
    for (std::size_t i = 0; i + 1 < std::size(anchors); ++i) {
        const int direction = anchors[i + 1].level - anchors[i].level;
        for (int column = anchors[i].column; column < anchors[i + 1].column; ++column) {
            const int step =
                red(defeatPicture.at(51, column + 1)) - red(defeatPicture.at(51, column));
            // The product is negative when a step goes against the anchors' trend. From column 10
            // (0xF0) to 18 (0xC0) the direction is -48, so a step of +1 gives -48 and fails, while
            // a flat step gives 0 and passes.
            EXPECT_GE(step * direction, 0) << "column " << column;
            // Between equal anchors, such as columns 40 and 41 at 0xBA, the product is 0 whatever
            // the step, so flatness needs its own check.
            if (direction == 0) {
                EXPECT_EQ(step, 0) << "column " << column;
            }
        }
    }
}

TEST(PictureRows, DefeatAndVictoryDifferOnlyInTheirLetteringRows) {
    forEachCell([](int row, int column) {
        // The two bands are the union of both pictures' templates: rows 3 to 8 with 2 to 7 at the
        // top, and 53 to 58 with 54 to 59 at the bottom.
        if ((row >= 2 && row <= 8) || (row >= 53 && row <= 59)) {
            return;
        }
        EXPECT_EQ(defeatPicture.at(row, column), victoryPicture.at(row, column))
            << "row " << row << " column " << column;
    });
}

TEST(PictureRows, SplashDiffersFromTheEndPicturesInAFewScatteredCells) {
    int lettering = 0;
    int figure = 0;
    int scattered = 0;
    forEachCell([&](int row, int column) {
        if (splashPicture.at(row, column) == defeatPicture.at(row, column)) {
            return;
        }
        if ((row >= 2 && row <= 8) || (row >= 53 && row <= 59)) {
            // This box is the smallest one around kSharedFigure and kSplashFigure, rows 21 to 41
            // and columns 28 to 53, widened by one cell on each side.
            ++lettering;
        } else if (Region{20, 27, 42, 54}.contains(row, column)) {
            ++figure;
        } else {
            ++scattered;
            EXPECT_TRUE(row >= 9 && row <= 48) << "row " << row << " column " << column;
        }
    });
    EXPECT_GT(lettering, 0);
    EXPECT_GT(figure, 100);
    EXPECT_GE(scattered, 100);
    EXPECT_LE(scattered, 200);
}

// --- Colours ---------------------------------------------------------------------------------

TEST(PictureColours, EveryCellIsOpaqueAndTintedCellsLieOnTheButton) {
    for (const Named& named : kAll) {
        forEachCell([&](int row, int column) {
            const std::uint32_t colour = named.picture.at(row, column);
            SCOPED_TRACE(std::string(named.name) + " row " + std::to_string(row) + " column " +
                         std::to_string(column));
            EXPECT_EQ(colour >> 24, 0xFFu);
            // Neutral cells may lie anywhere, inside the disc's box too. Tinted ones are confined
            // to it, a fact that the search for cells inside the disc relies on.
            if (isNeutral(colour)) {
                return;
            }
            EXPECT_TRUE(kDiscBox.contains(row, column));
            EXPECT_TRUE(isWarm(colour)) << std::hex << colour;
        });
    }
}

TEST(PictureColours, GreysGoNoDarkerThanTheShadowsDeepest) {
    for (const Named& named : kAll) {
        int darkest = 0xFF;
        forEachCell([&](int row, int column) {
            const std::uint32_t colour = named.picture.at(row, column);
            if (isGrey(colour)) {
                darkest = std::min(darkest, red(colour));
            }
        });
        // An exact match, not a lower limit: at least one cell must be 0x8B, the level the defeat
        // shadow row has at column 32. Black lettering does not disturb the minimum because isGrey
        // leaves it out.
        EXPECT_EQ(darkest, 0x8B) << named.name;
    }
}

TEST(PictureColours, PaletteHasTheDescribedMix) {
    constexpr int cells = kPictureColumns * kPictureRows;
    for (const Named& named : kAll) {
        SCOPED_TRACE(named.name);
        // White, black, greys and tinted colours split the palette between them, so with both
        // white and black present the size of all is greys + warm + 2. Changing the limits of one
        // set therefore affects what the others can reach.
        std::set<std::uint32_t> all;
        std::set<std::uint32_t> greys;
        std::set<std::uint32_t> warm;
        int white = 0;
        int greyCells = 0;
        int warmCells = 0;
        forEachCell([&](int row, int column) {
            const std::uint32_t colour = named.picture.at(row, column);
            all.insert(colour);
            if (colour == kWhite) {
                ++white;
            } else if (isGrey(colour)) {
                ++greyCells;
                greys.insert(colour);
            } else if (!isNeutral(colour)) {
                ++warmCells;
                warm.insert(colour);
            }
        });
        EXPECT_GE(all.size(), 900u);
        EXPECT_LE(all.size(), 1150u);
        // Multiplying before dividing matters in integer arithmetic, as 35 / 100 on its own is 0.
        // For 80 by 60 cells the limits are 1680 and 2160.
        EXPECT_GE(white, cells * 35 / 100);
        EXPECT_LE(white, cells * 45 / 100);
        EXPECT_GE(greyCells, cells * 28 / 100);
        EXPECT_LE(greyCells, cells * 38 / 100);
        EXPECT_GE(greys.size(), 100u);
        EXPECT_LE(greys.size(), 130u);
        EXPECT_GE(warmCells, cells * 20 / 100);
        EXPECT_LE(warmCells, cells * 28 / 100);
        EXPECT_GE(warm.size(), 850u);
        EXPECT_LE(warm.size(), 1050u);
        EXPECT_GT(white, greyCells);
        EXPECT_GT(greyCells, warmCells);
    }
}

// --- What the pictures show ------------------------------------------------------------------

TEST(PictureArt, HaloIsAPaleGreyRingDarkestAtItsSides) {
    for (const Named& named : kAll) {
        SCOPED_TRACE(named.name);
        const Picture& p = named.picture;
        for (int column = 35; column <= 46; ++column) {
            EXPECT_TRUE(isGrey(p.at(9, column))) << "row 9 column " << column;
        }
        // The halo is centred between columns 40 and 41, so mirrored columns add up to 81: 32 and
        // 49 here, 35 and 46 above, 11 and 70 on row 30.
        EXPECT_EQ(p.at(9, 32), kWhite);
        EXPECT_EQ(p.at(9, 49), kWhite);
        for (int column = 12; column <= 69; ++column) {
            EXPECT_NE(p.at(30, column), kWhite) << "row 30 column " << column;
        }
        EXPECT_EQ(p.at(30, 11), kWhite);
        EXPECT_EQ(p.at(30, 70), kWhite);
        // Its greys, away from the shadow, are pale; its left and right sides are the darkest.
        for (int row = 9; row <= 40; ++row) {
            for (int column = 1; column <= kPictureColumns; ++column) {
                const std::uint32_t colour = p.at(row, column);
                // Greys inside the robot's box are exempt. The shared box also serves for the
                // splash, whose narrower figure lies within it on all the rows scanned here.
                if (isGrey(colour) && !kSharedFigure.contains(row, column)) {
                    EXPECT_GE(red(colour), 0xCB) << "row " << row << " column " << column;
                }
            }
        }
        const auto darkestGrey = [&](int row, int first, int last) {
            // Column 0 does not exist, so 0 can mean that no grey has been found yet, and the
            // check for it keeps at from being called with that column. The strict comparison
            // keeps the leftmost of equal greys. On defeat's row 26 the 0xE1 cells win, giving
            // columns 14 and 67.
            int at = 0;
            for (int column = first; column <= last; ++column) {
                const std::uint32_t colour = p.at(row, column);
                if (isGrey(colour) && (at == 0 || red(colour) < red(p.at(row, at)))) {
                    at = column;
                }
            }
            return at;
        };
        for (const int row : {26, 30}) {
            const int left = darkestGrey(row, 1, 40);
            const int right = darkestGrey(row, 41, 80);
            EXPECT_TRUE(left == 13 || left == 14) << "row " << row << ": " << left;
            EXPECT_TRUE(right == 67 || right == 68) << "row " << row << ": " << right;
        }
    }
}

TEST(PictureArt, DiscIsGlossyOnTopAndDeepOrangeAtSidesAndBottom) {
    for (const Named& named : kAll) {
        SCOPED_TRACE(named.name);
        const Picture& p = named.picture;
        for (int row = 13; row <= 19; ++row) {
            bool cream = false;
            for (int column = 17; column <= 64; ++column) {
                const std::uint32_t colour = p.at(row, column);
                cream = cream || (isWarm(colour) && green(colour) >= 0xE0 && blue(colour) >= 0x90);
            }
            EXPECT_TRUE(cream) << "no cream-yellow gloss on row " << row;
        }
        for (const int column : {20, 21, 60, 61}) {
            const std::uint32_t colour = p.at(30, column);
            EXPECT_TRUE(isWarm(colour) && green(colour) <= 0x70 && blue(colour) <= 0x20)
                << "row 30 column " << column << " " << std::hex << colour;
        }
        // No gloss low down: cells inside the disc there (not on its blended edge) stay orange.
        for (int row = 42; row <= 48; ++row) {
            for (int column = 17; column <= 64; ++column) {
                // Inside means that the cell and its four direct neighbours are all tinted. As
                // tinted cells end at row 48 and at columns 17 and 64, cells on those borders have
                // a neutral neighbour and are not judged.
                const bool inside =
                    !isNeutral(p.at(row, column)) && !isNeutral(p.at(row - 1, column)) &&
                    !isNeutral(p.at(row + 1, column)) && !isNeutral(p.at(row, column - 1)) &&
                    !isNeutral(p.at(row, column + 1));
                if (inside) {
                    EXPECT_LT(green(p.at(row, column)), 0xB0)
                        << "row " << row << " column " << column;
                }
            }
        }
    }
}

TEST(PictureArt, ShadowIsWidestOnRowsFortyEightToFiftyTwoAndDarkestInTwoPatches) {
    for (const Named& named : kAll) {
        SCOPED_TRACE(named.name);
        const Picture& p = named.picture;
        for (int row = 48; row <= 52; ++row) {
            EXPECT_TRUE(isGrey(p.at(row, 3)) && isGrey(p.at(row, 78))) << "row " << row;
        }
        for (int row = 1; row <= kPictureRows; ++row) {
            for (const int column : {1, 2, 79, 80}) {
                EXPECT_EQ(p.at(row, column), kWhite) << "row " << row << " column " << column;
            }
        }
        for (int column = 1; column <= kPictureColumns; ++column) {
            const std::uint32_t colour = p.at(58, column);
            if (column >= 11 && column <= 69) {
                // Asks for not white rather than grey, because the end pictures' bottom lettering
                // crosses this row in black. The non-white span is not mirrored: it runs from
                // column 11 to 69.
                EXPECT_NE(colour, kWhite) << "row 58 column " << column;
            } else {
                EXPECT_EQ(colour, kWhite) << "row 58 column " << column;
            }
        }
        int darkestRow = 0;
        // Starts one above the highest level so that any grey replaces it. With the strict
        // comparison the first row wins a tie, so the result of 51 also means that no row from 43
        // to 50 is as dark.
        int darkest = 0x100;
        for (int row = 43; row <= 58; ++row) {
            for (int column = 1; column <= kPictureColumns; ++column) {
                const std::uint32_t colour = p.at(row, column);
                if (isGrey(colour) && red(colour) < darkest) {
                    darkest = red(colour);
                    darkestRow = row;
                }
            }
        }
        EXPECT_EQ(darkestRow, 51);
        const auto darkestIn = [&](int first, int last) {
            // Compares red without a grey check, which works because row 51 is clear of the
            // lettering. The leftmost of equally dark columns is kept.
            int at = first;
            for (int column = first; column <= last; ++column) {
                at = red(p.at(51, column)) < red(p.at(51, at)) ? column : at;
            }
            return at;
        };
        EXPECT_NEAR(darkestIn(20, 40), 32, 2);
        EXPECT_NEAR(darkestIn(41, 61), 49, 2);
        // The two dark patches must be separated by a clearly lighter middle. In defeat that is
        // 0xBA at column 40 against 0x8B + 0x20 = 0xAB.
        EXPECT_GT(red(p.at(51, 40)), red(p.at(51, 32)) + 0x20);
    }
}

// Every light cell in the middle of the disc belongs to the figure, which fills its box.
TEST(PictureArt, FiguresAreWhiteAndStayInTheirBoxes) {
    const struct {
        const Named named;
        Region box;
    } cases[] = {{kAll[0], kSplashFigure}, {kAll[1], kSharedFigure}, {kAll[2], kSharedFigure}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.name);
        int light = 0;
        // The extremes start at the opposite ends, so the first light cell sets all four. If none
        // is found they keep these values and the box comparisons fail.
        int top = kPictureRows;
        int bottom = 0;
        int left = kPictureColumns;
        int right = 0;
        // Both figure boxes have to fit in this area, since light cells outside it are not looked
        // at; widening it would take in pale cells that are not the figure's.
        for (int row = kInnerDisc.top; row <= kInnerDisc.bottom; ++row) {
            for (int column = kInnerDisc.left; column <= kInnerDisc.right; ++column) {
                if (!isFigureWhite(c.named.picture.at(row, column))) {
                    continue;
                }
                EXPECT_TRUE(c.box.contains(row, column)) << "row " << row << " column " << column;
                ++light;
                top = std::min(top, row);
                bottom = std::max(bottom, row);
                left = std::min(left, column);
                right = std::max(right, column);
            }
        }
        EXPECT_GE(light, 150);
        // Together with the check inside the loop this makes the box tight: no light cell lies
        // outside it, and each of its four edges is touched by at least one.
        EXPECT_EQ(top, c.box.top);
        EXPECT_EQ(bottom, c.box.bottom);
        EXPECT_EQ(left, c.box.left);
        EXPECT_EQ(right, c.box.right);
    }
}

// One probe of one cell: part is only the text for a failure message, and holds is a plain
// function pointer, so a lambda with captures cannot be used there.
struct Expectation {
    int row;
    int column;
    const char* part;
    bool (*holds)(std::uint32_t);
};

bool isOrangeRed(std::uint32_t colour) {
    return isWarm(colour) && green(colour) < 0x90;
}
// Overlaps isOrangeRed for green from 0x70 to 0x8F, so a colour such as 0xFFFF8010 satisfies both.
bool isOrange(std::uint32_t colour) {
    return isWarm(colour) && green(colour) >= 0x70 && green(colour) < 0xB0;
}
bool isNotWhite(std::uint32_t colour) {
    return !isFigureWhite(colour);
}

void expectParts(const Picture& picture, const std::vector<Expectation>& expectations) {
    for (const Expectation& e : expectations) {
        // Goes on after a failure, so one run reports all the wrong parts. The row and column are
        // streamed before std::hex, which would otherwise print them in hexadecimal too.
        EXPECT_TRUE(e.holds(picture.at(e.row, e.column)))
            << e.part << " at row " << e.row << " column " << e.column << ": " << std::hex
            << picture.at(e.row, e.column);
    }
}

TEST(PictureArt, SharedRobotHasKnobWideHeadRoundEyesMouthAndWrenchHands) {
    // Parts are mostly probed in pairs, a cell that must be white and one next to it that must
    // not, which fixes where the outline runs. The hands at columns 28 and 53 are the left and
    // right edges of kSharedFigure.
    std::vector<Expectation> parts = {
        {21, 40, "antenna knob", isFigureWhite},
        {22, 41, "antenna knob", isFigureWhite},
        {21, 38, "beside the knob", isNotWhite},
        {21, 43, "beside the knob", isNotWhite},
        {28, 31, "head", isFigureWhite},
        {28, 50, "head", isFigureWhite},
        {28, 29, "beside the head", isNotWhite},
        {28, 52, "beside the head", isNotWhite},
        {29, 39, "mouth", isOrange},
        {30, 41, "mouth", isOrange},
        {29, 36, "beside the mouth", isFigureWhite},
        {29, 44, "beside the mouth", isFigureWhite},
        {35, 28, "left hand", isFigureWhite},
        {35, 53, "right hand", isFigureWhite},
        {35, 27, "past the left hand", isNotWhite},
        {35, 54, "past the right hand", isNotWhite},
        {33, 28, "left jaw", isFigureWhite},
        {33, 30, "left jaw", isFigureWhite},
        {33, 29, "left jaw's opening", isNotWhite},
        {33, 51, "right jaw", isFigureWhite},
        {33, 53, "right jaw", isFigureWhite},
        {33, 52, "right jaw's opening", isNotWhite},
    };
    // With the loop after it this probes each eye as a plus shape, centred on row 26 at column 36
    // or 45. The corners of the eyes are left unchecked.
    for (const int row : {25, 26, 27}) {
        parts.push_back({row, 36, "left eye", isOrangeRed});
        parts.push_back({row, 45, "right eye", isOrangeRed});
    }
    for (const int column : {35, 37, 44, 46}) {
        parts.push_back({26, column, "eye", isOrangeRed});
    }
    for (const int row : {24, 28}) {
        parts.push_back({row, 36, "above and below the eyes", isFigureWhite});
        parts.push_back({row, 45, "above and below the eyes", isFigureWhite});
    }
    // One list serves both end pictures, so moving a part of the robot means changing both
    // pictures together.
    expectParts(defeatPicture, parts);
    expectParts(victoryPicture, parts);
}

TEST(PictureArt, SplashRobotHasChestFrameArmsAtItsSidesAndTwoLegs) {
    std::vector<Expectation> parts = {
        {24, 40, "head", isFigureWhite},
        {32, 31, "left arm", isFigureWhite},
        {32, 50, "right arm", isFigureWhite},
        {32, 33, "between arm and body", isNotWhite},
        {32, 48, "between arm and body", isNotWhite},
        {39, 37, "left leg", isFigureWhite},
        {39, 43, "right leg", isFigureWhite},
        {39, 40, "between the legs", isNotWhite},
        {39, 41, "between the legs", isNotWhite},
    };
    // The frame is a rectangle of rows 28 to 31 and columns 37 to 44. This loop probes its top and
    // bottom edges, corners included, and the next one its sides and the white 2 by 6 cells
    // inside.
    for (int column = 37; column <= 44; ++column) {
        parts.push_back({28, column, "chest frame", isOrangeRed});
        parts.push_back({31, column, "chest frame", isOrangeRed});
    }
    for (const int row : {29, 30}) {
        parts.push_back({row, 37, "chest frame", isOrangeRed});
        parts.push_back({row, 44, "chest frame", isOrangeRed});
        for (int column = 38; column <= 43; ++column) {
            parts.push_back({row, column, "inside the chest frame", isFigureWhite});
        }
    }
    expectParts(splashPicture, parts);
}

}  // namespace
}  // namespace skarmo::screens
