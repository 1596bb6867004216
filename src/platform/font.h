#pragma once

#include <array>
#include <cstdint>

namespace skarmo::platform {

// One 8 x 8 glyph: row 0 at the top, bit 7 of each row the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyphs of code page 437, generated from a real font at build time.
extern const std::array<Glyph, 256> kFont;

}  // namespace skarmo::platform
