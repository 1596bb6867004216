#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_format.h"

namespace skarmo::testing {

// One text cell read back from pixels. A cell of one colour reads as a blank whose foreground
// and background are both that colour (a full block and a blank look alike).
struct Cell {
    unsigned char character = ' ';
    platform::Colour foreground = 0;
    platform::Colour background = 0;
    bool matched = false;  // false: the pixels match no glyph in two colours (e.g. a sprite)
};

// The 80 x 60 cells of a frame buffer, matched against the font's glyphs.
class Screen {
public:
    // `pixels` holds 640 x 480 words, row after row.
    explicit Screen(const std::uint32_t* pixels);
    explicit Screen(const std::vector<std::uint32_t>& pixels) : Screen(pixels.data()) {}

    // row 1..60, column 1..80
    const Cell& cell(int row, int column) const;
    // The characters of a row, unmatched cells as '?', trailing blanks kept.
    std::string row(int row) const;
    // The characters of a row from `column` on, `length` of them.
    std::string text(int row, int column, int length) const;
    // Rows 1..60 with trailing blanks removed, joined by '\n'.
    std::string dump() const;

private:
    std::array<Cell, platform::kTextColumns * platform::kTextRows> cells_;
};

// The pixel (px, py) of a 640-wide frame.
inline std::uint32_t pixelAt(const std::uint32_t* pixels, int px, int py) {
    return pixels[py * platform::kScreenWidth + px];
}

}  // namespace skarmo::testing
