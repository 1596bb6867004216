#pragma once

#include "game/sprite.h"
#include "platform/argb_image.h"

namespace skarmo::game {

// The sprite as an icon of `size` x `size` pixels, each sprite pixel a square of size / 8: the
// opaque pixels in their colours with alpha 0xFF, the others fully transparent. Empty unless
// `size` is a positive multiple of 8.
platform::ArgbImage spriteIcon(const Sprite& sprite, int size);

}  // namespace skarmo::game
