#pragma once

#include "layout.h"

namespace skarmo::paint {

// The grey level (0..255) of the ground behind the button at a cell: the white page, the
// halo ring around the button and the soft shadow beneath it.
double groundLevel(int row, int column, const Look& look);

}  // namespace skarmo::paint
