#pragma once

#include <vector>

#include "colour.h"
#include "shapes.h"

namespace skarmo::paint {

// Coloured marks on a figure: eyes, mouth, chest frame.
struct Detail {
    std::vector<Shape> shapes;
    Rgb colour;
};

// A white robot made of boxes and discs: the union of `body` less `cuts`, with `details`
// painted on it.
struct Figure {
    std::vector<Shape> body;
    std::vector<Shape> cuts;
    std::vector<Detail> details;
};

// The splash robot: boxy, rounded head, arms at its sides, two legs, a frame on its chest.
const Figure& splashRobot();
// The robot of the defeat and victory pictures: antenna knob, wide head with round eyes,
// arms held out to the sides ending in open wrench jaws.
const Figure& sharedRobot();

// What a figure does to one cell: the share of the cell it covers, the average colour of
// that share, and how much of the cell lies in the shadow it casts down and to the right.
struct FigureCell {
    double coverage = 0.0;
    Rgb colour;
    double castShadow = 0.0;
};

FigureCell figureCell(const Figure& figure, int row, int column);

}  // namespace skarmo::paint
