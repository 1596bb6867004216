#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace skarmo::game {

struct SpritePixel {
    // 1 draws the pixel; 0 leaves what is beneath.
    std::int32_t opaque = 0;
    // Stored into the frame buffer unchanged: 0x00RRGGBB.
    std::uint32_t colour = 0;
};

// An 8 x 8 picture for one board cell. It carries its own index bounds, from which its extent
// is taken when it is drawn.
struct Sprite {
    static constexpr std::int32_t kSize = 8;

    std::int32_t lowRow = 0;
    std::int32_t highRow = kSize - 1;
    std::int32_t lowColumn = 0;
    std::int32_t highColumn = kSize - 1;
    // Element (i, j), pixel row i from the top and pixel column j from the left, at i * 8 + j.
    std::array<SpritePixel, kSize * kSize> pixels{};

    const SpritePixel& at(std::int32_t i, std::int32_t j) const { return pixels[i * kSize + j]; }
};

struct SpriteColour {
    char letter;
    std::uint32_t colour;
};

// Builds a sprite from eight rows of eight characters: '.' is transparent, a letter is an
// opaque pixel of the colour the key gives it.
template <std::size_t KeySize>
constexpr Sprite makeSprite(const std::array<std::string_view, Sprite::kSize>& rows,
                            const std::array<SpriteColour, KeySize>& key) {
    Sprite sprite;
    for (std::int32_t i = 0; i < Sprite::kSize; ++i) {
        for (std::int32_t j = 0; j < Sprite::kSize; ++j) {
            for (const SpriteColour& entry : key) {
                if (rows[i][j] == entry.letter) {
                    sprite.pixels[i * Sprite::kSize + j] = SpritePixel{1, entry.colour};
                }
            }
        }
    }
    return sprite;
}

// Defined constexpr in sprites.cpp. clang-tidy, reading these declarations in a unit of the
// browser build, takes them for dynamically initialised.
// NOLINTBEGIN(bugprone-dynamic-static-initializers)
extern const Sprite spriteRobot;
extern const Sprite spriteDebris;
extern const Sprite spriteExit;
extern const Sprite spritePlayer;
// The same shapes in colours that stand at 7:1 or more against black.
extern const Sprite spriteRobotHighContrast;
extern const Sprite spriteDebrisHighContrast;
extern const Sprite spriteExitHighContrast;
extern const Sprite spritePlayerHighContrast;
// NOLINTEND(bugprone-dynamic-static-initializers)

}  // namespace skarmo::game
