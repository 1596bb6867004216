/*
 * Reads a rendered frame back as text so that tests can check what is on screen. The Screen
 * constructor visits the cells once, and readCell reduces each to a 64-bit mask that says which
 * pixels share the top-left pixel's colour. That mask and its inverse are looked up in a table
 * built from the font, which yields the character and tells foreground from background. The
 * results are stored, so the text functions work on them and the pixel buffer is not needed after
 * construction.
 */
#include "support/screen_reader.h"

#include <unordered_map>

#include "platform/font.h"

namespace skarmo::testing {
namespace {

using platform::kCellSize;
using platform::kTextColumns;
using platform::kTextRows;

// The glyph's first row ends up in the top byte. readCell shifts its mask in the same order, row
// by row and left to right, so the two numbers can be compared directly.
std::uint64_t glyphBits(const platform::Glyph& glyph) {
    std::uint64_t bits = 0;
    for (const std::uint8_t row : glyph) {
        bits = (bits << 8) | row;
    }
    return bits;
}

// Printable ASCII first, so that a glyph that another code repeats reads as the ASCII one.
int preference(unsigned char code) {
    return code >= 32 && code < 127 ? code : 256 + code;
}

const std::unordered_map<std::uint64_t, unsigned char>& glyphsByBits() {
    // Built on the first call and shared by every later one.
    static const auto table = [] {
        std::unordered_map<std::uint64_t, unsigned char> byBits;
        for (int code = 0; code < 256; ++code) {
            const auto character = static_cast<unsigned char>(code);
            const std::uint64_t bits = glyphBits(platform::kFont[character]);
            auto [it, inserted] = byBits.emplace(bits, character);
            // On a repeated shape the code with the lower preference stays: between 65 and 200 it
            // is 65, as their preferences are 65 and 456.
            if (!inserted && preference(character) < preference(it->second)) {
                it->second = character;
            }
        }
        return byBits;
    }();
    return table;
}

Cell readCell(const std::uint32_t* pixels, int row, int column) {
    const std::uint32_t* origin =
        pixels + (row - 1) * kCellSize * platform::kScreenWidth + (column - 1) * kCellSize;
    const std::uint32_t first = origin[0];
    // As long as second equals first, no other colour has been met.
    std::uint32_t second = first;
    std::uint64_t firstMask = 0;
    for (int py = 0; py < kCellSize; ++py) {
        for (int px = 0; px < kCellSize; ++px) {
            const std::uint32_t pixel = origin[py * platform::kScreenWidth + px];
            firstMask <<= 1;
            if (pixel == first) {
                firstMask |= 1;
            } else if (second == first || pixel == second) {
                second = pixel;
            } else {
                return Cell{'?', 0, 0, false};
            }
        }
    }
    if (second == first) {
        return Cell{' ', first, first, true};
    }
    // The pixels do not tell which colour is the ink, so both readings are tried; when both fit,
    // the preferred character decides, and a tie takes the top-left colour as foreground.
    const auto& glyphs = glyphsByBits();
    const auto asForeground = glyphs.find(firstMask);
    const auto asBackground = glyphs.find(~firstMask);
    const bool firstFits = asForeground != glyphs.end();
    const bool secondFits = asBackground != glyphs.end();
    if (firstFits &&
        (!secondFits || preference(asForeground->second) <= preference(asBackground->second))) {
        return Cell{asForeground->second, first, second, true};
    }
    if (secondFits) {
        return Cell{asBackground->second, second, first, true};
    }
    return Cell{'?', 0, 0, false};
}

}  // namespace

Screen::Screen(const std::uint32_t* pixels) {
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            cells_[(row - 1) * kTextColumns + (column - 1)] = readCell(pixels, row, column);
        }
    }
}

const Cell& Screen::cell(int row, int column) const {
    return cells_.at((row - 1) * kTextColumns + (column - 1));
}

std::string Screen::row(int row) const {
    return text(row, 1, kTextColumns);
}

std::string Screen::text(int row, int column, int length) const {
    std::string result;
    // Stops at the right edge: text(1, 78, 10) gives three characters.
    for (int c = column; c < column + length && c <= kTextColumns; ++c) {
        const Cell& current = cell(row, c);
        result.push_back(current.matched ? static_cast<char>(current.character) : '?');
    }
    return result;
}

std::string Screen::dump() const {
    std::string result;
    for (int r = 1; r <= kTextRows; ++r) {
        std::string line = row(r);
        // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        result += line;
        if (r < kTextRows) {
            result += '\n';
        }
    }
    return result;
}

}  // namespace skarmo::testing
