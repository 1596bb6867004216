#pragma once

#include <cstdint>
#include <string_view>

#include "game/game.h"
#include "game/sprite.h"

namespace skarmo::game {

// Redraws the whole board and the status line on row 59 under one screen lock, so that the
// window shows the new frame only once it is whole, in the game's display mode and palette.
// Expects black as the background colour.
void drawBoard(const Game& game);
// The same with `note` after the score on the status line, as a game played on a server says
// that its connection is lost.
void drawBoard(const Game& game, std::string_view note);

// Copies the sprite's opaque pixels over the text cell (row, column), both from 1, straight into
// the frame buffer; pixels outside the frame buffer are skipped. Neither locks nor presents.
// Does nothing when no window is open.
void drawSprite(const Sprite& sprite, std::int32_t row, std::int32_t column);

}  // namespace skarmo::game
