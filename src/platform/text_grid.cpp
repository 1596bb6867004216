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

// Paints cells in one foreground and background: a glyph's pixels in the foreground, the others
// in the background, row by row from the cell's top left pixel.
class PortablePainter {
public:
    PortablePainter(Colour background, Colour foreground)
#if defined(__SSE2__)
        : backgrounds_(_mm_set1_epi32(static_cast<int>(background))),
          differences_(_mm_set1_epi32(static_cast<int>(foreground ^ background)))
#else
        : background_(background),
          difference_(foreground ^ background)
#endif
    {
    }

    void paint(std::uint32_t* line, const Glyph& glyph) const {
        for (const std::uint8_t bits : glyph) {
#if defined(__SSE2__)
            // Two stores of four pixels, built in registers.
            const auto* masks = reinterpret_cast<const __m128i*>(kRowMasks[bits].data());
            auto* pixels = reinterpret_cast<__m128i*>(line);
            for (int half = 0; half < 2; ++half) {
                const __m128i mask = _mm_load_si128(masks + half);
                _mm_storeu_si128(pixels + half,
                                 _mm_xor_si128(backgrounds_, _mm_and_si128(differences_, mask)));
            }
#else
            const RowMask& mask = kRowMasks[bits];
            for (int px = 0; px < kCellSize; ++px) {
                line[px] = background_ ^ (difference_ & mask[px]);
            }
#endif
            line += kScreenWidth;
        }
    }

private:
#if defined(__SSE2__)
    __m128i backgrounds_;
    __m128i differences_;
#else
    Colour background_;
    Colour difference_;
#endif
};

#if defined(SKARMO_AVX2_LOOPS)
// The same with each row in one store of eight pixels.
class WidePainter {
public:
    [[gnu::always_inline]] __attribute__((target("avx2")))
    WidePainter(Colour background, Colour foreground)
        : backgrounds_(_mm256_set1_epi32(static_cast<int>(background))),
          differences_(_mm256_set1_epi32(static_cast<int>(foreground ^ background))) {}

    [[gnu::always_inline]] __attribute__((target("avx2"))) void paint(std::uint32_t* line,
                                                                      const Glyph& glyph) const {
        for (const std::uint8_t bits : glyph) {
            const __m256i mask =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(kRowMasks[bits].data()));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(line),
                _mm256_xor_si256(backgrounds_, _mm256_and_si256(differences_, mask)));
            line += kScreenWidth;
        }
    }

private:
    __m256i backgrounds_;
    __m256i differences_;
};
#endif

}  // namespace

TextGrid::TextGrid(PixelLoops loops)
    // Never wider than the processor runs.
    : wideRows_(loops == PixelLoops::Avx2 && fastestPixelLoops() == PixelLoops::Avx2) {}

void TextGrid::reset() {
    row_ = 1;
    column_ = 1;
    foreground_ = kWhite;
    background_ = kBlack;
}

void TextGrid::print(std::string_view text) {
#if defined(SKARMO_AVX2_LOOPS)
    if (wideRows_) {
        printWide(text);
        return;
    }
#endif
    // The colours are worked out once for the whole text, not once per character.
    const PortablePainter painter(background_, foreground_);
    for (const char byte : text) {
        scrollIfPending();
        if (pixels_ != nullptr) {
            painter.paint(cellOrigin(), kFont[static_cast<unsigned char>(byte)]);
        }
        advance();
    }
}

#if defined(SKARMO_AVX2_LOOPS)
// The loop of print() compiled for AVX2 as a whole, so that the painter is inlined into it.
__attribute__((target("avx2"))) void TextGrid::printWide(std::string_view text) {
    const WidePainter painter(background_, foreground_);
    for (const char byte : text) {
        scrollIfPending();
        if (pixels_ != nullptr) {
            painter.paint(cellOrigin(), kFont[static_cast<unsigned char>(byte)]);
        }
        advance();
    }
}
#endif

void TextGrid::advance() {
    if (++column_ > kTextColumns) {
        column_ = 1;
        ++row_;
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
