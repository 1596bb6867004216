#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/cell_kind.h"

namespace skarmo::game {

// The playing field, indexed (x, y) from 1: column x in 1..80, row y in 1..58. The cells are
// stored column after column, the order in which the board view walks them.
class Board {
public:
    static constexpr std::int32_t kColumns = 80;
    static constexpr std::int32_t kRows = 58;

    static bool contains(std::int32_t x, std::int32_t y) {
        return x >= 1 && x <= kColumns && y >= 1 && y <= kRows;
    }
    // Empty for a cell off the board.
    CellKind at(std::int32_t x, std::int32_t y) const {
        return contains(x, y) ? cells_[index(x, y)] : CellKind::Empty;
    }
    // Ignored for a cell off the board.
    void set(std::int32_t x, std::int32_t y, CellKind kind) {
        if (contains(x, y)) {
            cells_[index(x, y)] = kind;
        }
    }
    void fill(CellKind kind) { std::fill_n(cells_.begin(), kColumns * kRows, kind); }

    // Bit y - 1 set for each row y of column x (in 1..80) whose cell is not Empty. Tests the
    // column's cells sixteen at a time and without a branch: the board view asks it for every
    // column of every frame, and most cells are empty.
    std::uint64_t occupiedRows(std::int32_t x) const {
        const CellKind* column = cells_.data() + index(x, 1);
        std::uint64_t rows = 0;
#if defined(__SSE2__)
        const __m128i empty = _mm_setzero_si128();
        for (std::int32_t y = 0; y < kRows; y += kLanes) {
            const auto* groups = reinterpret_cast<const __m128i*>(column + y);
            // Narrowed with saturation, which keeps every code that is not Empty away from zero.
            const __m128i halves =
                _mm_packs_epi32(_mm_loadu_si128(groups), _mm_loadu_si128(groups + 1));
            const __m128i otherHalves =
                _mm_packs_epi32(_mm_loadu_si128(groups + 2), _mm_loadu_si128(groups + 3));
            const __m128i bytes = _mm_packs_epi16(halves, otherHalves);
            const int emptyLanes = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, empty));
            rows |= static_cast<std::uint64_t>(~emptyLanes & 0xFFFF) << y;
        }
#else
        for (std::int32_t y = 0; y < kRows; ++y) {
            rows |= static_cast<std::uint64_t>(column[y] != CellKind::Empty) << y;
        }
#endif
        // Cells past the last row belong to the next column or to the padding.
        return rows & ((std::uint64_t{1} << kRows) - 1);
    }

    bool operator==(const Board&) const = default;

private:
    static std::size_t index(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(x - 1) * kRows + static_cast<std::size_t>(y - 1);
    }

    // Cells tested together by occupiedRows, which reads the last column's last group of
    // sixteen whole: the padding after the last column makes that group whole.
    static constexpr std::int32_t kLanes = 16;
    static constexpr std::int32_t kPadding = (kLanes - kRows % kLanes) % kLanes;

    std::array<CellKind, kColumns * kRows + kPadding> cells_{};
};

}  // namespace skarmo::game
