#pragma once

namespace skarmo::paint {

// Where the button sits on the 80 x 60 grid. A point is (column, row) in cell units, cell
// (r, c) covering columns c - 0.5 to c + 0.5 and rows r - 0.5 to r + 0.5. The cells are
// square, so the button's ellipse is the circle of the artwork stretched to the grid.
inline constexpr double kCentreColumn = 40.5;
inline constexpr double kCentreRow = 30.5;
inline constexpr double kDiscHalfWidth = 23.0;
inline constexpr double kDiscHalfHeight = 17.9;
inline constexpr double kHaloHalfWidth = 28.5;
inline constexpr double kHaloHalfHeight = 22.0;

// The variations between the splash and the two end pictures, which are painted alike but
// for their figure and lettering: the splash's halo, gloss and upper shadow are a shade off.
struct Look {
    double haloDepth = 1.0;
    double glossStrength = 1.0;
    double shadowTopDepth = 1.0;
};

}  // namespace skarmo::paint
