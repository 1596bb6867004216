#include "platform/text_grid.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/font.h"

namespace skarmo::platform {
namespace {

// Aligned so that each half of a row loads as one vector.
struct alignas(16) RowMask : std::array<std::uint32_t, kCellSize> {};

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

// Paints one cell whose top left pixel is `line`: the glyph's pixels in background ^ difference,
// the others in the background.
void paintCell(std::uint32_t* line, const Glyph& glyph, Colour background, Colour difference) {
#if defined(__SSE2__)
    // A row is two stores of four pixels, built in registers.
    const __m128i backgrounds = _mm_set1_epi32(static_cast<int>(background));
    const __m128i differences = _mm_set1_epi32(static_cast<int>(difference));
    for (const std::uint8_t bits : glyph) {
        const auto* masks = reinterpret_cast<const __m128i*>(kRowMasks[bits].data());
        auto* pixels = reinterpret_cast<__m128i*>(line);
        for (int half = 0; half < 2; ++half) {
            const __m128i mask = _mm_load_si128(masks + half);
            _mm_storeu_si128(pixels + half,
                             _mm_xor_si128(backgrounds, _mm_and_si128(differences, mask)));
        }
        line += kScreenWidth;
    }
#else
    for (const std::uint8_t bits : glyph) {
        const RowMask& mask = kRowMasks[bits];
        for (int px = 0; px < kCellSize; ++px) {
            line[px] = background ^ (difference & mask[px]);
        }
        line += kScreenWidth;
    }
#endif
}

}  // namespace

void TextGrid::reset() {
    row_ = 1;
    column_ = 1;
    foreground_ = kWhite;
    background_ = kBlack;
}

void TextGrid::print(std::string_view text) {
    // The colours are worked out once for the whole text, not once per character.
    const Colour background = background_;
    const Colour difference = foreground_ ^ background_;
    for (const char byte : text) {
        scrollIfPending();
        if (pixels_ != nullptr) {
            paintCell(cellOrigin(), kFont[static_cast<unsigned char>(byte)], background,
                      difference);
        }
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

std::uint32_t* TextGrid::cellOrigin() const {
    return pixels_ + (row_ - 1) * kCellSize * kScreenWidth + (column_ - 1) * kCellSize;
}

}  // namespace skarmo::platform
