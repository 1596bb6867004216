#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/cell_look.h"
#include "support/board_setup.h"
#include "support/game_fixture.h"
#include "support/screen_reader.h"

namespace skarmo::game {
namespace {

using testing::put;
using testing::putPlayer;
using testing::putRobots;

// The tests dereference lookOf() for these kinds without a check, so a kind added here must have a
// look.
constexpr CellKind kKinds[] = {CellKind::Debris, CellKind::Exit, CellKind::Robot, CellKind::Player};

// The relative luminance of 0x..RRGGBB, as the contrast ratio of the web's guidelines has it.
double luminance(std::uint32_t colour) {
    const auto channel = [](std::uint32_t value) {
        const double c = value / 255.0;
        // Dark channels are linear and the rest follow a power curve: 10 / 255 = 0.039 takes the
        // first branch, 11 / 255 = 0.043 the second.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1.0. The masks drop the top byte, so an alpha value
    // there changes nothing.
    return 0.2126 * channel((colour >> 16) & 0xFF) + 0.7152 * channel((colour >> 8) & 0xFF) +
           0.0722 * channel(colour & 0xFF);
}

double contrastOnBlack(std::uint32_t colour) {
    // Black has luminance 0, which leaves 0.05 below the line. White gives 1.05 / 0.05 = 21, and a
    // ratio of 7 needs a luminance of at least 0.30.
    return (luminance(colour) + 0.05) / 0.05;
}

using PaletteTest = testing::GameFixture;

TEST_F(PaletteTest, EveryKindStandsAtSevenToOneOnBlackInHighContrast) {
    game.palette = Palette::HighContrast;
    for (const CellKind kind : kKinds) {
        const CellLook look = *lookOf(kind, game.palette);
        EXPECT_GE(contrastOnBlack(look.colour), 7.0) << look.glyph;
        for (const SpritePixel& pixel : look.sprite->pixels) {
            if (pixel.opaque == 1) {
                EXPECT_GE(contrastOnBlack(pixel.colour), 7.0)
                    << look.glyph << " sprite " << std::hex << pixel.colour;
            }
        }
    }
    // The game's own robot is the one that falls short.
    game.palette = Palette::Game;
    EXPECT_LT(contrastOnBlack(lookOf(CellKind::Robot, game.palette)->colour), 4.5);
}

TEST_F(PaletteTest, KindsDifferByMoreThanColourInBothPalettes) {
    for (const Palette chosen : {Palette::Game, Palette::HighContrast}) {
        game.palette = chosen;
        for (const CellKind a : kKinds) {
            for (const CellKind b : kKinds) {
                if (a == b) {
                    continue;
                }
                EXPECT_NE(lookOf(a, game.palette)->glyph, lookOf(b, game.palette)->glyph);
                int shapeDifferences = 0;
                for (std::size_t i = 0; i < lookOf(a, game.palette)->sprite->pixels.size(); ++i) {
                    shapeDifferences += lookOf(a, game.palette)->sprite->pixels[i].opaque !=
                                        lookOf(b, game.palette)->sprite->pixels[i].opaque;
                }
                EXPECT_GT(shapeDifferences, 8)
                    << lookOf(a, game.palette)->glyph << lookOf(b, game.palette)->glyph;
            }
        }
    }
}

// Writes the frame as a PPM picture into the folder SKARMO_TEST_SHOTS names, if any.
void shoot(const std::uint32_t* pixels, const std::string& name) {
    const char* folder = std::getenv("SKARMO_TEST_SHOTS");
    if (folder == nullptr) {
        return;
    }
    // Binary mode keeps the bytes as they are; a translated line end would shift the picture.
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (int i = 0; i < 640 * 480; ++i) {
        out.put(static_cast<char>((pixels[i] >> 16) & 0xFF));
        out.put(static_cast<char>((pixels[i] >> 8) & 0xFF));
        out.put(static_cast<char>(pixels[i] & 0xFF));
    }
}

// Each kind in each mode, drawn by the board view in high contrast and read back cell by cell.
TEST_F(PaletteTest, TheBoardShowsTheHighContrastLooksCellForCell) {
    backend.keepFrames();
    game.palette = Palette::HighContrast;
    putPlayer(game, {20, 20});
    put(game, CellKind::Exit, {30, 25});
    put(game, CellKind::Debris, {5, 5});
    put(game, CellKind::Debris, {6, 5});
    putRobots(game, {GridPoint(40, 10), GridPoint(21, 21), GridPoint(79, 56)});
    const GridPoint cells[] = {{20, 20}, {30, 25}, {5, 5}, {6, 5}, {40, 10}, {21, 21}, {79, 56}};
    for (const std::int32_t mode : {-1, 0}) {
        game.asciiMode = mode;
        drawBoard(game);
        const std::vector<std::uint32_t> frame = backend.completedFrame();
        shoot(frame.data(), mode == -1 ? "high-contrast-ascii" : "high-contrast-graphical");
        const testing::Screen screen(frame);
        for (const GridPoint& cell : cells) {
            const CellLook look = *lookOf(game.board.at(cell.getX(), cell.getY()), game.palette);
            if (mode == -1) {
                const testing::Cell& read = screen.cell(cell.getY(), cell.getX());
                EXPECT_TRUE(read.matched);
                EXPECT_EQ(read.character, static_cast<unsigned char>(look.glyph));
                EXPECT_EQ(read.foreground & 0xFFFFFF, look.colour & 0xFFFFFF) << look.glyph;
                continue;
            }
            for (int i = 0; i < Sprite::kSize; ++i) {
                for (int j = 0; j < Sprite::kSize; ++j) {
                    const SpritePixel& pixel = look.sprite->at(i, j);
                    const std::uint32_t shown = frame[static_cast<std::size_t>(
                        ((cell.getY() - 1) * 8 + i) * 640 + (cell.getX() - 1) * 8 + j)];
                    EXPECT_EQ(shown & 0xFFFFFF, pixel.opaque == 1 ? pixel.colour : 0U)
                        << look.glyph << " at " << i << ", " << j;
                }
            }
        }
        EXPECT_EQ(screen.text(59, 1, 24), "SKARMO  Level: 1 Score: ");
    }
}

}  // namespace
}  // namespace skarmo::game
