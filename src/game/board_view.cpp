#include "game/board_view.h"

#include <algorithm>
#include <bit>
#include <string>

#include "game/cell_look.h"
#include "game/sprite_blit.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "util/truth.h"

namespace skarmo::game {

namespace {

constexpr std::int32_t kStatusRow = 59;

}  // namespace

void drawBoard(const Game& game) {
    drawBoard(game, {});
}

void drawBoard(const Game& game, std::string_view note) {
    platform::lockScreen();
    platform::clearScreen();
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        // Each cell of the column is tested; the occupied ones come out in order of y.
        for (std::uint64_t rows = game.board.occupiedRows(x); rows != 0; rows &= rows - 1) {
            const std::int32_t y = std::countr_zero(rows) + 1;
            const std::optional<CellLook> look = lookOf(game.board.at(x, y), game.palette);
            if (!look) {
                continue;
            }
            if (game.asciiMode == util::kTrue) {
                platform::setTextPosition(y, x);
                platform::setForeground(look->colour);
                platform::print(std::string_view(&look->glyph, 1));
            } else {
                drawSprite(*look->sprite, y, x);
            }
        }
    }
    platform::setTextPosition(kStatusRow, 1);
    platform::setForeground(platform::kWhite);
    // Piece by piece: the pieces are short enough to need no memory of their own.
    platform::print("SKARMO  Level: ");
    platform::print(platform::toDecimal(game.level));
    platform::print(" Score: ");
    platform::print(platform::toDecimal(game.score));
    if (!note.empty()) {
        platform::print("  ");
        platform::print(note);
    }
    platform::unlockScreen();
}

namespace {

// Any sprite at any cell, clipped to the frame buffer element by element.
void drawClipped(const Sprite& sprite, std::int32_t row, std::int32_t column, std::uint32_t* pixels,
                 std::int64_t width) {
    // 64-bit, so that no row or column can overflow on the way to the clipping below.
    const std::int64_t top = (std::int64_t{row} - 1) * (sprite.highRow + 1);
    const std::int64_t left = (std::int64_t{column} - 1) * (sprite.highColumn + 1);
    // The elements that fall inside the frame buffer, worked out once instead of per pixel.
    const std::int64_t firstRow = std::max<std::int64_t>(sprite.lowRow, -top);
    const std::int64_t lastRow =
        std::min<std::int64_t>(sprite.highRow, platform::kScreenHeight - 1 - top);
    const std::int64_t firstColumn = std::max<std::int64_t>(sprite.lowColumn, -left);
    const std::int64_t lastColumn = std::min<std::int64_t>(sprite.highColumn, width - 1 - left);
    for (std::int64_t i = firstRow; i <= lastRow; ++i) {
        for (std::int64_t j = firstColumn; j <= lastColumn; ++j) {
            const SpritePixel& pixel =
                sprite.at(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
            if (pixel.opaque == 1) {
                pixels[(top + i) * width + left + j] = pixel.colour;
            }
        }
    }
}

}  // namespace

void drawSprite(const Sprite& sprite, std::int32_t row, std::int32_t column) {
    std::uint32_t* const pixels = platform::frameBuffer();
    if (pixels == nullptr) {
        return;
    }
    const std::int64_t width = platform::frameWidth();
    // The usual case, a whole 8 x 8 sprite in a cell of the screen, is told apart in a few
    // comparisons and has code of its own.
    const bool wholeCell = sprite.lowRow == 0 && sprite.highRow == Sprite::kSize - 1 &&
                           sprite.lowColumn == 0 && sprite.highColumn == Sprite::kSize - 1;
    const bool onScreen = row >= 1 && row <= platform::kScreenHeight / Sprite::kSize &&
                          column >= 1 && column <= width / Sprite::kSize;
    if (wholeCell && onScreen) {
        const std::int64_t top = std::int64_t{row - 1} * Sprite::kSize;
        const std::int64_t left = std::int64_t{column - 1} * Sprite::kSize;
        blitWholeSprite(sprite, pixels + top * width + left, width);
        return;
    }
    drawClipped(sprite, row, column, pixels, width);
}

}  // namespace skarmo::game
