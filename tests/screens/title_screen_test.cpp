#include "screens/title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board_view.h"
#include "game/sprite.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "screens/pictures.h"
#include "support/game_fixture.h"

namespace skarmo::screens {
namespace {

using platform::Colour;
using platform::kBlack;
using platform::kWhite;

namespace keys = platform::keys;
using keys::kClose;
using keys::kEscape;
const std::string kPrompt = " Play ascii [A] or graphical [G]?";

// The page after the prompt, row by row; a sprite cell reads as '?', as it matches no glyph.
std::vector<std::string> expectedHelpPage() {
    // One entry more than the 60 rows, so that rows[n] is window row n; the tests compare from 1
    // and leave rows[0] alone.
    std::vector<std::string> rows(61);
    // The 36 spaces put the name at column 37, which is what centreColumn gives for six
    // characters: 40 - 3.
    rows[2] = std::string(36, ' ') + "Skarmo";
    rows[5] = " Skarmo is based on the classic Zundrel game. The goal is to move the ";
    rows[7] = " character to the level exit. After each move, the robots will move one space";
    rows[9] = " toward the character. If a robot touches the character, the game is over. If ";
    rows[11] = " a robot collides with another robot, the colliding robot will turn to debri.";
    rows[13] = " Debri will also destroy a robots, creating more debri. For each robot destroyed";
    rows[16] = " you will score 1 point. You will score 10 points when you reach the level exit.";
    rows[20] = " Move using the numpad with numlock on. You can move in all 8 cardinal ";
    rows[22] = " directions. Press 't' to teleport to a random position. Robots can move";
    rows[24] = " any direction toward the character as well. Each level has one more robot";
    rows[26] = " than the previous level. If you make it to level 100 you win the game, ";
    rows[28] = " scoring an additonal 100 points. You can exit using the ESC key.";
    rows[31] = " You can play Skarmo in either ascii mode or graphical mode:";
    rows[34] = " Ascii: Robot: R Debri: * Exit: < Character: @";
    // The four '?' fall on columns 20, 30, 39 and 53, which must agree with kSpriteColumns.
    rows[37] = " Graphical: Robot: ?  Debri: ?  Exit: ?  Character: ?";
    rows[40] = kPrompt;
    for (std::string& row : rows) {
        // Rows are compared at their full width, so the blanks after the text count too and
        // leftover characters there fail the test.
        row.resize(80, ' ');
    }
    return rows;
}

struct LegendCell {
    int column;
    Colour colour;
    const game::Sprite* sprite;
};

// Row 34 holds the glyphs, row 37 the sprites, in the same order.
const LegendCell kLegend[] = {
    {16, 0xFFB31B1B, &game::spriteRobot},
    {25, 0xFFF0DC82, &game::spriteDebris},
    {33, 0xFF00BFFF, &game::spriteExit},
    {46, 0xFFFF7E00, &game::spritePlayer},
};
// Indexed together with kLegend: entry i is the column on row 37 where the sprite of kLegend[i]
// stands.
const int kSpriteColumns[] = {20, 30, 39, 53};

class TitleScreenTest : public testing::GameFixture {
protected:
    // The state the splash leaves: black on white over a drawn screen.
    void dirtyTheScreen() {
        // These colours and the text on row 50, which the help page leaves blank, show up in the
        // comparisons if the page does not clear the screen in its own colours.
        platform::setColours(0xFF102030, 0xFF405060);
        platform::clearScreen();
        platform::setTextPosition(50, 10);
        platform::print("left over");
        platform::setColours(kBlack, kWhite);
    }

    // The prompt is the lowest text on the page, so finding row 40 as expected means the page was
    // printed down to the prompt.
    bool helpPageShown() const { return live().row(40) == expectedHelpPage()[40]; }
};

TEST(CentreColumnTest, FortyLessHalfTheLengthWithHalvesToEven) {
    struct Case {
        std::string text;
        std::int32_t column;
    };
    // Half of 17 is 8.5, which goes to 8 and gives 32; half of 7 is 3.5, which goes to 4 and gives
    // 36. A full row of 80 gives 0, one less than the first column.
    const Case cases[] = {
        {"Skarmo", 37},
        {"Brelloquin", 35},
        {std::string(17, 'x'), 32},
        {std::string(7, 'x'), 36},
        {"", 40},
        {"x", 40},
        {"xxx", 38},
        {std::string(80, 'x'), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centreColumn(c.text), c.column) << c.text.size() << " characters";
    }
}

TEST_F(TitleScreenTest, TheHelpPageStandsRowByRowAsLaidOut) {
    dirtyTheScreen();
    showHelpPage(game.palette);
    const testing::Screen shown = live();
    const std::vector<std::string> expected = expectedHelpPage();
    for (int row = 1; row <= 60; ++row) {
        EXPECT_EQ(shown.row(row), expected[row]) << "row " << row;
    }
    EXPECT_EQ(platform::textRow(), 41);
    EXPECT_EQ(platform::textColumn(), 1);
}

TEST_F(TitleScreenTest, TheHelpPageIsWhiteOnBlackButForTheLegendGlyphs) {
    dirtyTheScreen();
    showHelpPage(game.palette);
    const testing::Screen shown = live();
    for (int row = 1; row <= 60; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const testing::Cell& cell = shown.cell(row, column);
            if (!cell.matched) {
                continue;
            }
            EXPECT_EQ(cell.background, kBlack) << "row " << row << " column " << column;
            if (cell.character != ' ') {
                Colour expected = kWhite;
                for (const LegendCell& glyph : kLegend) {
                    expected = row == 34 && column == glyph.column ? glyph.colour : expected;
                }
                EXPECT_EQ(cell.foreground, expected) << "row " << row << " column " << column;
            }
        }
    }
}

// Columns 19, 29, 38 and 52 stay blank; each sprite cell holds its own opaque pixels on black.
TEST_F(TitleScreenTest, TheSpritesStandBetweenTheirNamesPixelForPixel) {
    dirtyTheScreen();
    showHelpPage(game.palette);
    const std::uint32_t* pixels = platform::frameBuffer();
    for (int i = 0; i < 4; ++i) {
        const game::Sprite& sprite = *kLegend[i].sprite;
        const int left = (kSpriteColumns[i] - 1) * 8;
        const int top = 36 * 8;
        for (int py = 0; py < 8; ++py) {
            for (int px = 0; px < 8; ++px) {
                const game::SpritePixel& pixel = sprite.at(py, px);
                EXPECT_EQ(testing::pixelAt(pixels, left + px, top + py),
                          pixel.opaque == 1 ? pixel.colour : kBlack)
                    << "sprite " << i << " pixel " << py << "," << px;
            }
        }
        EXPECT_EQ(live().cell(37, kSpriteColumns[i] - 1).character, ' ');
    }
}

// The sprites come after the last print that could announce them; the platform shows them
// all the same, with the rest of the page.
TEST_F(TitleScreenTest, TheWholePageIsPresentedWithoutAnotherPrint) {
    backend.keepFrames();
    showHelpPage(game.palette);
    platform::pause(10);
    const std::uint32_t* pixels = platform::frameBuffer();
    EXPECT_TRUE(
        std::equal(backend.presentedFrame().begin(), backend.presentedFrame().end(), pixels));
}

TEST_F(TitleScreenTest, TheSplashShowsTheMakersNameBlackOnWhiteOnRow58) {
    const std::uint64_t nameFrame = backend.frameCount() + 80 * 60 + 1;
    std::vector<std::uint32_t> splash;
    backend.onFrame([&](std::uint64_t frame, const std::uint32_t* pixels) {
        if (frame == nameFrame) {
            splash.assign(pixels, pixels + 640 * 480);
        }
    });
    backend.type("g");
    game.asciiMode = showTitleAndHelp(game.palette);
    ASSERT_FALSE(splash.empty());
    const testing::Screen shown(splash);
    EXPECT_EQ(shown.text(58, 35, 10), "Brelloquin");
    for (int row = 1; row <= 60; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const testing::Cell& cell = shown.cell(row, column);
            if (row == 58 && column >= 35 && column < 45) {
                EXPECT_EQ(cell.foreground, kBlack) << "column " << column;
                EXPECT_EQ(cell.background, kWhite) << "column " << column;
            } else {
                EXPECT_EQ(cell.background, splashPicture.at(row, column))
                    << "row " << row << " column " << column;
            }
        }
    }
}

TEST_F(TitleScreenTest, TheSplashStaysUntilAKey) {
    EXPECT_THROW(showTitleAndHelp(game.palette), platform::ScriptExhausted);
    EXPECT_EQ(live().text(58, 35, 10), "Brelloquin");
    EXPECT_FALSE(helpPageShown());
}

// Each case: the keys typed one by one from the splash on; the mode they leave, or none when
// the help page is still waiting for a choice once they are all typed.
TEST_F(TitleScreenTest, OnlyAOrGInEitherCaseChoosesTheMode) {
    struct Case {
        std::vector<std::string> keys;
        bool chosen;
        std::int32_t asciiMode;
        bool allTaken = true;
    };
    const std::vector<std::string> ignored = {
        kEscape, keys::kUp, keys::kDown, keys::kLeft, keys::kRight, "8", "2", "5", kClose, "x"};
    std::vector<std::string> ignoredThenA = ignored;
    ignoredThenA.emplace_back("a");
    const Case cases[] = {
        {{"a"}, true, -1},         {{"A"}, true, -1},
        {{"g"}, true, 0},          {{"G"}, true, 0},
        {{" "}, false, 0},         {ignored, false, 0},
        {ignoredThenA, true, -1},  {{kEscape, "g"}, true, 0},
        {{kClose, "A"}, true, -1}, {{" ", "G", "a"}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front() + " then " + std::to_string(c.keys.size() - 1) + " more");
        platform::HeadlessBackend fresh;
        const platform::BackendScope scope(fresh);
        ASSERT_TRUE(platform::openWindow(640, 480));
        game.asciiMode = 0;
        fresh.type(c.keys);
        if (c.chosen) {
            game.asciiMode = showTitleAndHelp(game.palette);
        } else {
            EXPECT_THROW(showTitleAndHelp(game.palette), platform::ScriptExhausted);
            EXPECT_GE(fresh.sleptMilliseconds(), platform::HeadlessBackend::kIdlePollLimit)
                << "the prompt pauses between polls";
            EXPECT_TRUE(helpPageShown());
        }
        EXPECT_EQ(game.asciiMode, c.asciiMode);
        EXPECT_EQ(fresh.scriptDone(), c.allTaken);
    }
}

TEST_F(TitleScreenTest, AKeyPressedBeforeTheSplashWaitEndsItAndMayChoose) {
    backend.press("a");
    game.asciiMode = showTitleAndHelp(game.palette);
    EXPECT_EQ(game.asciiMode, -1);
    EXPECT_TRUE(backend.scriptDone());
}

// Keys that arrive together with the choosing key are discarded; later ones are not.
TEST_F(TitleScreenTest, KeysWaitingBehindTheChoiceAreDiscarded) {
    for (const std::string& key : std::vector<std::string>{"g", "8", "t", "a", kEscape}) {
        backend.press(key);
    }
    backend.type("6");
    game.asciiMode = showTitleAndHelp(game.palette);
    EXPECT_EQ(game.asciiMode, 0);
    EXPECT_EQ(platform::pollKey(), "6");
    EXPECT_TRUE(backend.scriptDone());
}

}  // namespace
}  // namespace skarmo::screens
