#include "game/sprite_blit.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SKARMO_MASKED_STORES 1
#endif

namespace skarmo::game {
namespace {

// One branch per element, which the same sprite drawn again predicts well.
void blitElementByElement(const Sprite& sprite, std::uint32_t* origin, std::int64_t width) {
#pragma GCC unroll 8
    for (std::int32_t i = 0; i < Sprite::kSize; ++i) {
#pragma GCC unroll 8
        for (std::int32_t j = 0; j < Sprite::kSize; ++j) {
            const SpritePixel& pixel = sprite.at(i, j);
            if (pixel.opaque == 1) {
                origin[i * width + j] = pixel.colour;
            }
        }
    }
}

#if defined(SKARMO_MASKED_STORES)
// A row at a time: the row's opaque flags become the mask of one store, which writes the opaque
// elements' colours and leaves the transparent pixels untouched, as the element-by-element
// stores do, without a branch per element.
__attribute__((target("avx2"))) void blitRowByRow(const Sprite& sprite, std::uint32_t* origin,
                                                  std::int64_t width) {
    static_assert(sizeof(SpritePixel) == 8 && alignof(SpritePixel) == 4);
    // Flags of elements 0..3 then 4..7 in the low lane, their colours in the high lane.
    const __m256i flagsThenColours = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i drawn = _mm256_set1_epi32(1);
    for (std::int32_t i = 0; i < Sprite::kSize; ++i) {
        const auto* elements = reinterpret_cast<const __m256i*>(&sprite.at(i, 0));
        const __m256i left =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(elements), flagsThenColours);
        const __m256i right =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(elements + 1), flagsThenColours);
        const __m256i flags = _mm256_permute2x128_si256(left, right, 0x20);
        const __m256i colours = _mm256_permute2x128_si256(left, right, 0x31);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(origin + i * width),
                               _mm256_cmpeq_epi32(flags, drawn), colours);
    }
}
#endif

void blit(const Sprite& sprite, std::uint32_t* origin, std::int64_t width,
          [[maybe_unused]] bool rowByRow) {
#if defined(SKARMO_MASKED_STORES)
    if (rowByRow) {
        blitRowByRow(sprite, origin, width);
        return;
    }
#endif
    blitElementByElement(sprite, origin, width);
}

// Decided once, not for each of the board's hundred sprites a frame.
const bool kRowByRow = platform::fastestPixelLoops() == platform::PixelLoops::Avx2;

}  // namespace

void blitWholeSprite(const Sprite& sprite, std::uint32_t* origin, std::int64_t width) {
    blit(sprite, origin, width, kRowByRow);
}

void blitWholeSprite(const Sprite& sprite, std::uint32_t* origin, std::int64_t width,
                     platform::PixelLoops loops) {
    blit(sprite, origin, width, platform::runnablePixelLoops(loops) == platform::PixelLoops::Avx2);
}

}  // namespace skarmo::game
