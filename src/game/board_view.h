#pragma once

#include <cstdint>

#include "game/sprite.h"

namespace skarmo::game {

// -1 draws the board with glyphs; any other value with sprites. Only the mode choice sets it.
extern std::int32_t asciiMode;

// Redraws the whole board and the status line on row 59 under one screen lock, so that the
// window shows the new frame only once it is whole. Expects black as the background colour.
void drawBoard();

// Copies the sprite's opaque pixels over the text cell (row, column), both from 1, straight into
// the frame buffer; pixels outside the frame buffer are skipped. Neither locks nor presents.
// Does nothing when no window is open.
void drawSprite(const Sprite& sprite, std::int32_t row, std::int32_t column);

}  // namespace skarmo::game
