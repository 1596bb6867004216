#include "game/sprite_blit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/sprite.h"

namespace skarmo::game {
namespace {

constexpr std::int64_t kWidth = 24;
constexpr std::uint32_t kBeneath = 0xFF123456;

// Flags the sprites' data never holds beside 0 and 1, and colours that differ in every element:
// a mask taken from the wrong element, or a flag other than 1 drawn, shows as a wrong pixel.
Sprite oddFlags() {
    Sprite sprite;
    for (std::int32_t k = 0; k < Sprite::kSize * Sprite::kSize; ++k) {
        constexpr std::int32_t kFlags[] = {1, 0, 2, -1, 1, 1, 0, 0x10001};
        sprite.pixels[k] = SpritePixel{kFlags[(k * 5 + k / 8) % 8],
                                       0x00010203U * static_cast<std::uint32_t>(k + 1)};
    }
    return sprite;
}

// The sprite is blitted into the bottom right corner of a small frame: its last row ends the
// frame, so a store past the 8 x 8 would show beside it or be caught by the sanitizer.
TEST(BlitWholeSpriteTest, WritesTheOpaqueElementsAndLeavesEveryOtherPixel) {
    const Sprite odd = oddFlags();
    for (const Sprite* sprite : {&spriteRobot, &spriteDebris, &spriteExit, &spritePlayer, &odd}) {
        std::vector<std::uint32_t> frame(kWidth * 10, kBeneath);
        const std::int64_t top = 2;
        const std::int64_t left = kWidth - Sprite::kSize;
        blitWholeSprite(*sprite, frame.data() + top * kWidth + left, kWidth);
        for (std::int64_t py = 0; py < 10; ++py) {
            for (std::int64_t px = 0; px < kWidth; ++px) {
                const bool inside = py >= top && px >= left;
                const SpritePixel* element = inside
                                                 ? &sprite->at(static_cast<std::int32_t>(py - top),
                                                               static_cast<std::int32_t>(px - left))
                                                 : nullptr;
                const std::uint32_t expected =
                    element != nullptr && element->opaque == 1 ? element->colour : kBeneath;
                ASSERT_EQ(frame[py * kWidth + px], expected) << px << "," << py;
            }
        }
    }
}

}  // namespace
}  // namespace skarmo::game
