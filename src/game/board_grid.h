#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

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

    // Bit y - 1 set for each row y of column x (in 1..80) whose cell is not Empty. The board
    // view asks it for every column of every frame: each row's bit is masked in, without a
    // branch or a shift by a variable, so that the compiler vectorises the loop.
    std::uint64_t occupiedRows(std::int32_t x) const {
        const CellKind* column = cells_.data() + index(x, 1);
        std::uint64_t rows = 0;
        for (std::int32_t y = 0; y < kRows; ++y) {
            const std::uint64_t occupied = column[y] != CellKind::Empty ? ~std::uint64_t{0} : 0;
            rows |= kRowBits[y] & occupied;
        }
        return rows;
    }

    bool operator==(const Board&) const = default;

private:
    static std::size_t index(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(x - 1) * kRows + static_cast<std::size_t>(y - 1);
    }

    static constexpr std::array<std::uint64_t, kRows> kRowBits = [] {
        std::array<std::uint64_t, kRows> bits{};
        for (std::int32_t y = 0; y < kRows; ++y) {
            bits[y] = std::uint64_t{1} << y;
        }
        return bits;
    }();

    std::array<CellKind, kColumns * kRows> cells_{};
};

}  // namespace skarmo::game
