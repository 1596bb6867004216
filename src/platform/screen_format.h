#pragma once

#include <cstdint>

// The screen's format: its size in pixels and in text cells, and its colours.
namespace skarmo::platform {

// 0xAARRGGBB; the window ignores the top byte.
using Colour = std::uint32_t;

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kCellSize = 8;
inline constexpr int kTextColumns = kScreenWidth / kCellSize;
inline constexpr int kTextRows = kScreenHeight / kCellSize;

inline constexpr Colour kWhite = 0xFFFFFFFF;
inline constexpr Colour kBlack = 0xFF000000;

}  // namespace skarmo::platform
