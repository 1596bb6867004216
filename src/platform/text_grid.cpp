#include "platform/text_grid.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/font.h"

namespace skarmo::platform {
namespace {

using RowMask = std::array<std::uint32_t, kCellSize>;

// For every byte of glyph bits, one word per pixel: all ones where the glyph has its pixel.
// A cell row is then painted without a branch per pixel.
constexpr std::array<RowMask, 256> kRowMasks = [] {
    std::array<RowMask, 256> masks{};
    for (unsigned bits = 0; bits < masks.size(); ++bits) {
        for (int px = 0; px < kCellSize; ++px) {
            masks[bits][px] = (bits & (0x80U >> px)) != 0 ? 0xFFFFFFFFU : 0U;
        }
    }
    return masks;
}();

// Fills `count` words with `value`. On x86-64 with the processor's string store, which writes
// whole cache lines without reading them in first: for a frame about twice as fast as a loop of
// vector stores, and the clear is most of what a redrawn board costs.
void fillWords(std::uint32_t* words, std::size_t count, std::uint32_t value) {
#if defined(__x86_64__)
    asm volatile("rep stosl" : "+D"(words), "+c"(count) : "a"(value) : "memory");
#else
    std::fill_n(words, count, value);
#endif
}

}  // namespace

void TextGrid::reset() {
    row_ = 1;
    column_ = 1;
    foreground_ = kWhite;
    background_ = kBlack;
}

void TextGrid::setPosition(int row, int column) {
    row_ = std::clamp(row, 1, kTextRows);
    column_ = std::clamp(column, 1, kTextColumns);
}

void TextGrid::print(std::string_view text) {
    for (const char byte : text) {
        scrollIfPending();
        paintCell(static_cast<unsigned char>(byte));
        if (++column_ > kTextColumns) {
            column_ = 1;
            ++row_;
        }
    }
}

void TextGrid::lineEnd() {
    scrollIfPending();
    column_ = 1;
    ++row_;
}

void TextGrid::clear() {
    if (pixels_ != nullptr) {
        fillWords(pixels_, static_cast<std::size_t>(kScreenWidth) * kScreenHeight, background_);
    }
    row_ = 1;
    column_ = 1;
}

void TextGrid::scrollIfPending() {
    if (row_ <= kTextRows) {
        return;
    }
    if (pixels_ != nullptr) {
        constexpr int kRowPixels = kScreenWidth * kCellSize;
        constexpr int kKeptPixels = kScreenWidth * kScreenHeight - kRowPixels;
        std::memmove(pixels_, pixels_ + kRowPixels, sizeof(std::uint32_t) * kKeptPixels);
        std::fill_n(pixels_ + kKeptPixels, kRowPixels, background_);
    }
    row_ = kTextRows;
}

void TextGrid::paintCell(unsigned char character) {
    if (pixels_ == nullptr) {
        return;
    }
    // Copies, so that the stores into the frame cannot be taken to change the colours.
    const Colour background = background_;
    const Colour difference = foreground_ ^ background_;
    const Glyph& glyph = kFont[character];
    std::uint32_t* line =
        pixels_ + (row_ - 1) * kCellSize * kScreenWidth + (column_ - 1) * kCellSize;
    for (const std::uint8_t bits : glyph) {
        // Built apart and copied whole, which lets the compiler paint the row in a few wide
        // operations.
        const RowMask& mask = kRowMasks[bits];
        RowMask painted{};
        for (int px = 0; px < kCellSize; ++px) {
            painted[px] = background ^ (difference & mask[px]);
        }
        std::memcpy(line, painted.data(), sizeof painted);
        line += kScreenWidth;
    }
}

}  // namespace skarmo::platform
