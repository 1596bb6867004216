#pragma once

#include <cstdint>

#include "game/sprite.h"

namespace skarmo::game {

// Stores the opaque elements of an 8 x 8 sprite whose bounds are 0..7 both ways into the pixels
// whose top left is `origin`, rows `width` pixels apart; the transparent ones are not written.
// Every pixel of the 8 x 8 must lie in the frame buffer.
void blitWholeSprite(const Sprite& sprite, std::uint32_t* origin, std::int64_t width);

}  // namespace skarmo::game
