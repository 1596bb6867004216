#include "platform/text_grid.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SKARMO_AVX2_LOOPS 1
#endif

#include "platform/font.h"
#include "platform/pixel_loops.h"

namespace skarmo::platform {
namespace {

// Aligned so that a row, or each half of it, loads as one vector.
struct alignas(32) RowMask : std::array<std::uint32_t, kCellSize> {};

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

// Paints the characters of `text` into the cells that follow each other from the one whose top
// left pixel is `origin`, glyph pixels in the foreground and the others in the background. The
// colours are worked out once for the whole text; a cell's row is built in registers and stored
// whole. A leaf: print() calls it once a row, so that it needs no registers saved.
void paintRunPortably(std::uint32_t* origin, std::string_view text, Colour background,
                      Colour foreground) {
#if defined(__SSE2__)
    const __m128i backgrounds = _mm_set1_epi32(static_cast<int>(background));
    const __m128i differences = _mm_set1_epi32(static_cast<int>(foreground ^ background));
#else
    const Colour difference = foreground ^ background;
#endif
    for (const char character : text) {
        std::uint32_t* line = origin;
        for (const std::uint8_t bits : kFont[static_cast<unsigned char>(character)]) {
#if defined(__SSE2__)
            // Two stores of four pixels.
            const auto* masks = reinterpret_cast<const __m128i*>(kRowMasks[bits].data());
            auto* pixels = reinterpret_cast<__m128i*>(line);
            for (int half = 0; half < 2; ++half) {
                const __m128i mask = _mm_load_si128(masks + half);
                _mm_storeu_si128(pixels + half,
                                 _mm_xor_si128(backgrounds, _mm_and_si128(differences, mask)));
            }
#else
            const RowMask& mask = kRowMasks[bits];
            for (int px = 0; px < kCellSize; ++px) {
                line[px] = background ^ (difference & mask[px]);
            }
#endif
            line += kScreenWidth;
        }
        origin += kCellSize;
    }
}

#if defined(SKARMO_AVX2_LOOPS)
// The same with each row of a cell in one store of eight pixels.
__attribute__((target("avx2"))) void paintRunWide(std::uint32_t* origin, std::string_view text,
                                                  Colour background, Colour foreground) {
    const __m256i backgrounds = _mm256_set1_epi32(static_cast<int>(background));
    const __m256i differences = _mm256_set1_epi32(static_cast<int>(foreground ^ background));
    for (const char character : text) {
        std::uint32_t* line = origin;
        for (const std::uint8_t bits : kFont[static_cast<unsigned char>(character)]) {
            const __m256i mask =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(kRowMasks[bits].data()));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line),
                                _mm256_xor_si256(backgrounds, _mm256_and_si256(differences, mask)));
            line += kScreenWidth;
        }
        origin += kCellSize;
    }
}
#endif

}  // namespace

TextGrid::TextGrid(PixelLoops loops) : wideRows_(runnablePixelLoops(loops) == PixelLoops::Avx2) {}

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
#if defined(SKARMO_AVX2_LOOPS)
            if (wideRows_) {
                paintRunWide(cellOrigin(), run, background_, foreground_);
            } else {
                paintRunPortably(cellOrigin(), run, background_, foreground_);
            }
#else
            paintRunPortably(cellOrigin(), run, background_, foreground_);
#endif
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
        fillWords(pixels_, static_cast<std::size_t>(kScreenWidth) * kScreenHeight, background_);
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
