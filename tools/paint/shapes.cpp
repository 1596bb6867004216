/*
 * Builds boxes and discs as a centre with half extents, and measures how far a point lies from
 * their outline.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace skarmo::paint {

Shape box(double left, double top, double right, double bottom, double cornerRadius) {
    return {Shape::Kind::Box,   (left + right) / 2, (top + bottom) / 2,
            (right - left) / 2, (bottom - top) / 2, cornerRadius};
}

Shape disc(double column, double row, double radius) {
    return {Shape::Kind::Disc, column, row, radius, radius, 0.0};
}

// Symmetry lets one quadrant stand for all four. For box(0, 0, 10, 4, 1) and the point (12, 2),
// overX is 3 and overY is -1, so the result is 3 + 0 - 1 = 2.
double signedDistance(const Shape& shape, double column, double row) {
    const double x = std::abs(column - shape.column);
    const double y = std::abs(row - shape.row);
    if (shape.kind == Shape::Kind::Disc) {
        return std::hypot(x, y) - shape.halfWidth;
    }
    const double overX = x - (shape.halfWidth - shape.cornerRadius);
    const double overY = y - (shape.halfHeight - shape.cornerRadius);
    const double outside = std::hypot(std::max(overX, 0.0), std::max(overY, 0.0));
    return outside + std::min(std::max(overX, overY), 0.0) - shape.cornerRadius;
}

}  // namespace skarmo::paint
