/*
 * Enlarges a sprite into a square ARGB icon by repeating its pixels, without blending, row by row
 * from the top.
 */
#include "game/sprite_icon.h"

#include <cstddef>

namespace skarmo::game {

platform::ArgbImage spriteIcon(const Sprite& sprite, int size) {
    if (size <= 0 || size % Sprite::kSize != 0) {
        return {};
    }
    const int scale = size / Sprite::kSize;
    platform::ArgbImage icon{size, size, {}};
    icon.pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // At size 32 the scale is 4, so x from 0 to 3 reads column 0 and x = 31 reads column
            // 7.
            const SpritePixel& pixel = sprite.at(y / scale, x / scale);
            // The sprites keep 0x00 in the top byte, which here would mean transparent.
            icon.pixels.push_back(pixel.opaque != 0 ? 0xFF000000 | (pixel.colour & 0x00FFFFFF)
                                                    : 0x00000000);
        }
    }
    return icon;
}

}  // namespace skarmo::game
