#pragma once

#include "colour.h"
#include "layout.h"

namespace skarmo::paint {

// The glossy disc at a cell: how much of the cell it covers and its colour there.
struct ButtonCell {
    double coverage = 0.0;
    Rgb colour;
};

ButtonCell buttonCell(int row, int column, const Look& look);

}  // namespace skarmo::paint
