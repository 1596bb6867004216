#include "game/board_view.h"

#include <string>

#include "game/board.h"
#include "game/cell_look.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::game {

std::int32_t asciiMode = 0;

namespace {

constexpr std::int32_t kStatusRow = 59;
constexpr std::int32_t kTrue = -1;

}  // namespace

void drawBoard() {
    platform::lockScreen();
    platform::clearScreen();
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            const std::optional<CellLook> look = lookOf(board.at(x, y));
            if (!look) {
                continue;
            }
            if (asciiMode == kTrue) {
                platform::setTextPosition(y, x);
                platform::setForeground(look->colour);
                platform::print(std::string(1, look->glyph));
            } else {
                drawSprite(*look->sprite, y, x);
            }
        }
    }
    platform::setTextPosition(kStatusRow, 1);
    platform::setForeground(platform::kWhite);
    platform::print("SKARMO  Level: " + platform::toDecimal(level) +
                    " Score: " + platform::toDecimal(score));
    platform::unlockScreen();
}

void drawSprite(const Sprite& sprite, std::int32_t row, std::int32_t column) {
    // 64-bit, so that no row or column can overflow on the way to the clipping below.
    const std::int64_t top = (std::int64_t{row} - 1) * (sprite.highRow + 1);
    const std::int64_t left = (std::int64_t{column} - 1) * (sprite.highColumn + 1);
    std::uint32_t* const pixels = platform::frameBuffer();
    if (pixels == nullptr) {
        return;
    }
    const std::int64_t width = platform::frameWidth();
    for (std::int32_t i = sprite.lowRow; i <= sprite.highRow; ++i) {
        const std::int64_t py = top + i;
        if (py < 0 || py >= platform::kScreenHeight) {
            continue;
        }
        for (std::int32_t j = sprite.lowColumn; j <= sprite.highColumn; ++j) {
            const std::int64_t px = left + j;
            const SpritePixel& pixel = sprite.at(i, j);
            if (pixel.opaque == 1 && px >= 0 && px < width) {
                pixels[py * width + px] = pixel.colour;
            }
        }
    }
}

}  // namespace skarmo::game
