#include "platform/text_grid.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/font.h"

namespace skarmo::platform {
namespace {

using RowMask = std::array<std::uint32_t, kCellSize>;

// For every byte of glyph bits, one word per pixel: all ones where the glyph has its pixel.
// A cell row is then painted without a branch per pixel, in a loop the compiler vectorises.
constexpr std::array<RowMask, 256> kRowMasks = [] {
    std::array<RowMask, 256> masks{};
    for (unsigned bits = 0; bits < masks.size(); ++bits) {
        for (int px = 0; px < kCellSize; ++px) {
            masks[bits][px] = (bits & (0x80U >> px)) != 0 ? 0xFFFFFFFFU : 0U;
        }
    }
    return masks;
}();

// Paints the characters of `text` into the cells that follow each other from the one whose top
// left pixel is `origin`, glyph pixels in the foreground and the others in the background.
void paintRun(std::uint32_t* origin, std::string_view text, Colour background, Colour foreground) {
    const Colour difference = foreground ^ background;
    for (const char character : text) {
        std::uint32_t* line = origin;
        for (const std::uint8_t bits : kFont[static_cast<unsigned char>(character)]) {
            // Built whole before it is stored, so that no store can be taken to change the
            // masks or the font: the compiler then builds and stores it as vectors.
            const RowMask& mask = kRowMasks[bits];
            RowMask pixels;
            for (int px = 0; px < kCellSize; ++px) {
                pixels[px] = background ^ (difference & mask[px]);
            }
            std::memcpy(line, pixels.data(), sizeof pixels);
            line += kScreenWidth;
        }
        origin += kCellSize;
    }
}

}  // namespace

void TextGrid::reset() {
    row_ = 1;
    column_ = 1;
    foreground_ = kWhite;
    background_ = kBlack;
}

void TextGrid::print(std::string_view text) {
    while (!text.empty()) {
        scrollIfPending();
        // The characters that stand on this row: nothing scrolls before the row is full.
        const std::string_view run = text.substr(0, kTextColumns - column_ + 1);
        if (pixels_ != nullptr) {
            paintRun(cellOrigin(), run, background_, foreground_);
        }
        column_ += static_cast<int>(run.size());
        if (column_ > kTextColumns) {
            column_ = 1;
            ++row_;
        }
        text.remove_prefix(run.size());
    }
}

void TextGrid::lineEnd() {
    scrollIfPending();
    column_ = 1;
    ++row_;
}

void TextGrid::clear() {
    if (pixels_ != nullptr) {
        std::fill_n(pixels_, kScreenWidth * kScreenHeight, background_);
    }
    row_ = 1;
    column_ = 1;
}

void TextGrid::scrollIfPending() {
    if (row_ > kTextRows) {
        scroll();
    }
}

void TextGrid::scroll() {
    if (pixels_ != nullptr) {
        constexpr int kRowPixels = kScreenWidth * kCellSize;
        constexpr int kKeptPixels = kScreenWidth * kScreenHeight - kRowPixels;
        std::memmove(pixels_, pixels_ + kRowPixels, sizeof(std::uint32_t) * kKeptPixels);
        std::fill_n(pixels_ + kKeptPixels, kRowPixels, background_);
    }
    row_ = kTextRows;
}

std::uint32_t* TextGrid::cellOrigin() const {
    return pixels_ + (row_ - 1) * kCellSize * kScreenWidth + (column_ - 1) * kCellSize;
}

}  // namespace skarmo::platform
