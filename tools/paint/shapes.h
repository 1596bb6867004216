#pragma once

namespace skarmo::paint {

// A filled outline in grid coordinates (column, row), told by its signed distance: negative
// inside, positive outside, in cells.
struct Shape {
    enum class Kind { Box, Disc };
    Kind kind = Kind::Box;
    double column = 0.0;  // centre
    double row = 0.0;
    double halfWidth = 0.0;  // a disc uses halfWidth as its radius
    double halfHeight = 0.0;
    double cornerRadius = 0.0;
};

// Box spanning columns left..right and rows top..bottom (edges, not cell centres).
Shape box(double left, double top, double right, double bottom, double cornerRadius = 0.0);
Shape disc(double column, double row, double radius);

double signedDistance(const Shape& shape, double column, double row);

}  // namespace skarmo::paint
