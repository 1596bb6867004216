#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skarmo::screens {

inline constexpr int kPictureColumns = 80;
inline constexpr int kPictureRows = 60;

// One colour 0xAARRGGBB for every cell of the 80 x 60 text grid, row after row from the top.
struct Picture {
    std::array<std::uint32_t, kPictureColumns * kPictureRows> cells;

    // row 1..60, column 1..80
    constexpr std::uint32_t at(int row, int column) const {
        return cells[static_cast<std::size_t>(row - 1) * kPictureColumns +
                     static_cast<std::size_t>(column - 1)];
    }
};

}  // namespace skarmo::screens
