#include "game/sprite.h"

namespace skarmo::game {

constexpr Sprite spriteRobot = makeSprite(
    std::array<std::string_view, 8>{
        "..RRRR..",
        "..RYYR..",
        "...RR...",
        "...RR...",
        "YRRRRRRY",
        "..RRRR..",
        "..R..R..",
        "..R..R..",
    },
    std::array{SpriteColour{'R', 0x00FF0000}, SpriteColour{'Y', 0x00FFFF00}});

constexpr Sprite spriteRobotHighContrast = makeSprite(
    std::array<std::string_view, 8>{
        "..RRRR..",
        "..RYYR..",
        "...RR...",
        "...RR...",
        "YRRRRRRY",
        "..RRRR..",
        "..R..R..",
        "..R..R..",
    },
    std::array{SpriteColour{'R', 0x00FF7878}, SpriteColour{'Y', 0x00FFFF00}});

constexpr Sprite spriteDebris = makeSprite(
    std::array<std::string_view, 8>{
        "........",
        "........",
        "........",
        "...K....",
        ".KKKKK..",
        ".KBBKKK.",
        "KBBKKKB.",
        "KBKKBBKK",
    },
    std::array{SpriteColour{'K', 0x00918151}, SpriteColour{'B', 0x007B3F00}});

constexpr Sprite spriteDebrisHighContrast = makeSprite(
    std::array<std::string_view, 8>{
        "........",
        "........",
        "........",
        "...K....",
        ".KKKKK..",
        ".KBBKKK.",
        "KBBKKKB.",
        "KBKKBBKK",
    },
    std::array{SpriteColour{'K', 0x00C8C8C8}, SpriteColour{'B', 0x00A0A0A0}});

constexpr Sprite spriteExit = makeSprite(
    std::array<std::string_view, 8>{
        ".AAAAAA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".ADWAYA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".AAAAYA.",
    },
    std::array{SpriteColour{'A', 0x00007FFF}, SpriteColour{'D', 0x000064C8},
               SpriteColour{'W', 0x00FFFFFF}, SpriteColour{'Y', 0x00FFFF00}});

constexpr Sprite spriteExitHighContrast = makeSprite(
    std::array<std::string_view, 8>{
        ".AAAAAA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".ADWAYA.",
        ".ADDAYA.",
        ".ADDAYA.",
        ".AAAAYA.",
    },
    std::array{SpriteColour{'A', 0x0000FFFF}, SpriteColour{'D', 0x0000B0B0},
               SpriteColour{'W', 0x00FFFFFF}, SpriteColour{'Y', 0x00FFFF00}});

constexpr Sprite spritePlayer = makeSprite(
    std::array<std::string_view, 8>{
        "...PP...",
        "...PP...",
        ".OOGGOO.",
        ".O.GG.O.",
        "..GGGG..",
        "..G..G..",
        "..G..G..",
        "..G..G..",
    },
    std::array{SpriteColour{'P', 0x00FFC0CB}, SpriteColour{'O', 0x00C8C800},
               SpriteColour{'G', 0x00009600}});

constexpr Sprite spritePlayerHighContrast = makeSprite(
    std::array<std::string_view, 8>{
        "...PP...",
        "...PP...",
        ".OOGGOO.",
        ".O.GG.O.",
        "..GGGG..",
        "..G..G..",
        "..G..G..",
        "..G..G..",
    },
    std::array{SpriteColour{'P', 0x00FFC0CB}, SpriteColour{'O', 0x00C8C800},
               SpriteColour{'G', 0x0000E000}});

}  // namespace skarmo::game
