/*
 * Checks the 8 by 8 pixel font and the mapping between CP437 bytes and Unicode code points. Glyphs
 * are indexed by their CP437 byte and compared by pixel count or as drawn pictures; the mapping is
 * checked in both directions, including the control characters, where the two directions differ.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/font.h"

namespace skarmo::platform {
namespace {

using Picture = std::array<std::string, 8>;

// Draws a glyph as rows of '#' and '.', so a mismatch shows which pixels are wrong.
Picture draw(const Glyph& glyph) {
    Picture picture;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
        // Bit 7 is the leftmost pixel, so the top row of 'A', 0x30, is drawn as "..##....".
        for (int bit = 7; bit >= 0; --bit) {
            picture[row] += ((glyph[row] >> bit) & 1) != 0 ? '#' : '.';
        }
    }
    return picture;
}

int pixelCount(const Glyph& glyph) {
    int count = 0;
    for (const std::uint8_t row : glyph) {
        count += std::popcount(row);
    }
    return count;
}

bool isBlankCode(int code) {
    return code == 0x00 || code == 0x20 || code == 0xFF;
}

TEST(Font, FullBlockFillsTheWholeCell) {
    for (const std::uint8_t row : kFont[219]) {
        EXPECT_EQ(row, 0xFF);
    }
}

TEST(Font, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // Compares both ways: the three blank codes must have no pixels, and every other code must
        // have at least one, which catches a glyph left empty.
        EXPECT_EQ(pixelCount(kFont[code]) == 0, isBlankCode(code));
    }
}

// Asymmetric shapes catch a mirrored bit order, '_' and 'g' a glyph placed off the baseline.
TEST(Font, GlyphsHaveTheirShapes) {
    struct Case {
        int code;
        Picture picture;
    };
    const std::vector<Case> cases = {
        {'A',
         {"..##....", ".####...", "##..##..", "##..##..", "######..", "##..##..", "##..##..",
          "........"}},
        {'_',
         {"........", "........", "........", "........", "........", "........", "........",
          "########"}},
        {'|',
         {"...##...", "...##...", "...##...", "........", "...##...", "...##...", "...##...",
          "........"}},
        {'g',
         {"........", "........", ".###.##.", "##..##..", "##..##..", ".#####..", "....##..",
          "#####..."}},
        {0x01,
         {".######.", "#......#", "#.#..#.#", "#......#", "#.####.#", "#..##..#", "#......#",
          ".######."}},
        {220,
         {"........", "........", "........", "........", "########", "########", "########",
          "########"}},
        {221,
         {"####....", "####....", "####....", "####....", "####....", "####....", "####....",
          "####...."}},
        {222,
         {"....####", "....####", "....####", "....####", "....####", "....####", "....####",
          "....####"}},
        {223,
         {"########", "########", "########", "########", "........", "........", "........",
          "........"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(draw(kFont[c.code]), c.picture);
    }
}

TEST(Font, ShadesGrowDenserFromLightToDark) {
    const Glyph& light = kFont[176];
    const Glyph& medium = kFont[177];
    const Glyph& dark = kFont[178];
    EXPECT_GT(pixelCount(light), 0);
    EXPECT_LT(pixelCount(light), pixelCount(medium));
    EXPECT_LT(pixelCount(medium), pixelCount(dark));
    // A cell has 64 pixels, so the dark shade must stay short of the full block.
    EXPECT_LT(pixelCount(dark), 64);
}

TEST(FontCodePage, KnownCharacters) {
    struct Case {
        unsigned char code;
        char32_t codePoint;
    };
    const std::vector<Case> cases = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
        {0x20, 0x0020}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591},
        {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number instead of a raw character.
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(cp437ToUnicode(c.code), c.codePoint);
    }
}

// The table has no duplicate code points, so every character comes back as itself.
TEST(FontCodePage, EveryCharacterRoundTrips) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto byte = static_cast<unsigned char>(code);
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte);
    }
}

TEST(FontCodePage, AsciiKeepsItsValues) {
    // Stops short of 0x7F, which CP437 shows as a picture, U+2302, as it does the codes from 0x01
    // to 0x1F.
    for (char32_t printable = 0x20; printable < 0x7F; ++printable) {
        EXPECT_EQ(cp437ToUnicode(static_cast<unsigned char>(printable)), printable);
    }
    // Control characters such as Escape and Return arrive from the keyboard as themselves.
    for (char32_t ascii = 0; ascii < 0x80; ++ascii) {
        EXPECT_EQ(unicodeToCp437(ascii), static_cast<unsigned char>(ascii));
    }
}

TEST(FontCodePage, CodePointsOutsideTheCodePageHaveNoCharacter) {
    // The values catch shortcuts as well as gaps: 0x0080 and 0x00C0 would pass if small values
    // were taken over as bytes, and 0x0100 cut to one byte would become 0x00.
    for (const char32_t codePoint : {0x0080U, 0x00C0U, 0x0100U, 0x20ACU, 0xFFFDU, 0x1F600U}) {
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        EXPECT_EQ(unicodeToCp437(codePoint), std::nullopt);
    }
}

}  // namespace
}  // namespace skarmo::platform
