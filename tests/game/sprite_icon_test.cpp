/*
 * Checks that spriteIcon() enlarges an 8 x 8 sprite into a square ARGB image by whole factors, and
 * that it answers a size it can't serve with an empty image. Both tests feed it the same small
 * sprite, whose marked pixels sit at the corners and edges where a scaling mistake shows first.
 */
#include "game/sprite_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace skarmo::game {
namespace {

// An opaque black pixel and a transparent one that still holds a colour: opacity must come
// from the flag, not from the colour.
Sprite edgeSprite() {
    Sprite sprite = makeSprite(
        std::array<std::string_view, 8>{
            "KR......",
            "........",
            "........",
            "........",
            "........",
            "........",
            "........",
            ".......W",
        },
        std::array{SpriteColour{'K', 0x00000000}, SpriteColour{'R', 0x00FF0000},
                   SpriteColour{'W', 0x00FFFFFF}});
    // Replaces the third pixel of the top row: flag 0, yet green.
    sprite.pixels[2] = SpritePixel{0, 0x0000FF00};
    return sprite;
}

TEST(SpriteIconTest, EachSpritePixelBecomesAWholeSquareWithAlphaFromItsOpacity) {
    for (const int size : {8, 16, 48, 64, 128}) {
        SCOPED_TRACE(size);
        const platform::ArgbImage icon = spriteIcon(edgeSprite(), size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size * size));
        // At size 48 the scale is 6, so the first square covers pixels 0 to 5 and the second
        // starts at 6. At size 8 the first and last pixel of a square are the same one.
        const int scale = size / 8;
        const auto at = [&](int x, int y) {
            return icon.pixels[static_cast<std::size_t>(y * size + x)];
        };
        // The first and the last pixel of each square.
        EXPECT_EQ(at(0, 0), 0xFF000000U);
        EXPECT_EQ(at(scale - 1, scale - 1), 0xFF000000U);
        EXPECT_EQ(at(scale, 0), 0xFFFF0000U);
        EXPECT_EQ(at(2 * scale - 1, scale - 1), 0xFFFF0000U);
        // The hidden green must be gone as well: the whole value is 0, not just its alpha.
        EXPECT_EQ(at(2 * scale, 0), 0x00000000U);
        EXPECT_EQ(at(3 * scale - 1, scale - 1), 0x00000000U);
        EXPECT_EQ(at(0, scale), 0x00000000U);
        EXPECT_EQ(at(7 * scale, 7 * scale), 0xFFFFFFFFU);
        EXPECT_EQ(at(size - 1, size - 1), 0xFFFFFFFFU);
        EXPECT_EQ(at(7 * scale - 1, size - 1), 0x00000000U);
    }
}

TEST(SpriteIconTest, SizesThatAreNoWholeMultipleGiveNoIcon) {
    // 0 and -8 leave no remainder when divided by 8, so a remainder check alone would let them
    // through.
    for (const int size : {0, -8, 4, 12, 65}) {
        SCOPED_TRACE(size);
        const platform::ArgbImage icon = spriteIcon(edgeSprite(), size);
        EXPECT_EQ(icon.width, 0);
        EXPECT_EQ(icon.height, 0);
        EXPECT_TRUE(icon.pixels.empty());
    }
}

}  // namespace
}  // namespace skarmo::game
