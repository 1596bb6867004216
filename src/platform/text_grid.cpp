#include "platform/text_grid.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"

namespace skarmo::platform {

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
        std::fill_n(pixels_, kScreenWidth * kScreenHeight, background_);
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
    const Glyph& glyph = kFont[character];
    std::uint32_t* line =
        pixels_ + (row_ - 1) * kCellSize * kScreenWidth + (column_ - 1) * kCellSize;
    for (const std::uint8_t bits : glyph) {
        for (int px = 0; px < kCellSize; ++px) {
            line[px] = (bits & (0x80U >> px)) != 0 ? foreground_ : background_;
        }
        line += kScreenWidth;
    }
}

}  // namespace skarmo::platform
