#pragma once

#include <string>

#include "screens/picture.h"

namespace skarmo::paint {

// Writes `picture` as an RGB PNG, each cell a square of `cellSize` pixels. False when the
// file cannot be written.
bool writePng(const screens::Picture& picture, int cellSize, const std::string& path);

}  // namespace skarmo::paint
