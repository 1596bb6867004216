#include "game/sprite_blit.h"

namespace skarmo::game {

void blitWholeSprite(const Sprite& sprite, std::uint32_t* origin, std::int64_t width) {
    // One branch per element, which the same sprite drawn again predicts well.
    for (std::int32_t i = 0; i < Sprite::kSize; ++i) {
        for (std::int32_t j = 0; j < Sprite::kSize; ++j) {
            const SpritePixel& pixel = sprite.at(i, j);
            if (pixel.opaque == 1) {
                origin[i * width + j] = pixel.colour;
            }
        }
    }
}

}  // namespace skarmo::game
