/*
 * Holds the board's pictures as rows of letters, which makeSprite turns into pixels while
 * compiling. Each shape is written once and coloured twice, so an edit to its rows changes both
 * palettes. A letter missing from a colour key raises no error: its pixels stay transparent. A new
 * letter therefore has to be added to both keys of its shape.
 */
#include "game/sprite.h"

namespace skarmo::game {

// The robot's picture, drawn in either palette.
// clang-format off
constexpr std::array<std::string_view, 8> kRobotRows = {
    "..RRRR..",
    "..RYYR..",
    "...RR...",
    "...RR...",
    "YRRRRRRY",
    "..RRRR..",
    "..R..R..",
    "..R..R..",
};
// clang-format on

constexpr Sprite spriteRobot = makeSprite(
    kRobotRows, std::array{SpriteColour{'R', 0x00FF0000}, SpriteColour{'Y', 0x00FFFF00}});

// Only the red is lightened: pure red stands at about 5.3:1 against black, this one at about
// 8.2:1. The yellow is already bright enough.
constexpr Sprite spriteRobotHighContrast = makeSprite(
    kRobotRows, std::array{SpriteColour{'R', 0x00FF7878}, SpriteColour{'Y', 0x00FFFF00}});

// The debris's picture, drawn in either palette.
// clang-format off
constexpr std::array<std::string_view, 8> kDebrisRows = {
    "........",
    "........",
    "........",
    "...K....",
    ".KKKKK..",
    ".KBBKKK.",
    "KBBKKKB.",
    "KBKKBBKK",
};
// clang-format on

constexpr Sprite spriteDebris = makeSprite(
    kDebrisRows, std::array{SpriteColour{'K', 0x00918151}, SpriteColour{'B', 0x007B3F00}});

// Both colours become greys, about 12.5:1 and 8:1 against black, which still differ enough in
// brightness to keep the texture visible.
constexpr Sprite spriteDebrisHighContrast = makeSprite(
    kDebrisRows, std::array{SpriteColour{'K', 0x00C8C8C8}, SpriteColour{'B', 0x00A0A0A0}});

// The exit's picture, drawn in either palette.
// clang-format off
constexpr std::array<std::string_view, 8> kExitRows = {
    ".AAAAAA.",
    ".ADDAYA.",
    ".ADDAYA.",
    ".ADDAYA.",
    ".ADWAYA.",
    ".ADDAYA.",
    ".ADDAYA.",
    ".AAAAYA.",
};
// clang-format on

constexpr Sprite spriteExit =
    makeSprite(kExitRows, std::array{SpriteColour{'A', 0x00007FFF}, SpriteColour{'D', 0x000064C8},
                                     SpriteColour{'W', 0x00FFFFFF}, SpriteColour{'Y', 0x00FFFF00}});

// The frame and the door panel are brightened, the panel to about 7.8:1, close to the limit, so a
// darker shade could fall below 7:1. White and yellow stay as they are.
constexpr Sprite spriteExitHighContrast =
    makeSprite(kExitRows, std::array{SpriteColour{'A', 0x0000FFFF}, SpriteColour{'D', 0x0000B0B0},
                                     SpriteColour{'W', 0x00FFFFFF}, SpriteColour{'Y', 0x00FFFF00}});

// The player's picture, drawn in either palette.
// clang-format off
constexpr std::array<std::string_view, 8> kPlayerRows = {
    "...PP...",
    "...PP...",
    ".OOGGOO.",
    ".O.GG.O.",
    "..GGGG..",
    "..G..G..",
    "..G..G..",
    "..G..G..",
};
// clang-format on

constexpr Sprite spritePlayer =
    makeSprite(kPlayerRows, std::array{SpriteColour{'P', 0x00FFC0CB}, SpriteColour{'O', 0x00C8C800},
                                       SpriteColour{'G', 0x00009600}});

// Only the green changes, from about 5.4:1 to about 11.7:1; the other two colours already pass.
constexpr Sprite spritePlayerHighContrast =
    makeSprite(kPlayerRows, std::array{SpriteColour{'P', 0x00FFC0CB}, SpriteColour{'O', 0x00C8C800},
                                       SpriteColour{'G', 0x0000E000}});

}  // namespace skarmo::game
