/*
 * Implements the arithmetic of board cells that the header leaves out of line. Both scaling
 * operators go through one helper, so they round alike.
 */
#include "game/grid_point.h"

#include <cmath>

namespace skarmo::game {

namespace {

// Under the default rounding mode, which nothing in the program changes, nearbyint rounds
// halves to the even neighbour.
std::int32_t scaled(std::int32_t coordinate, double f) {
    // Halves go to even: 5 * 0.5 = 2.5 gives 2, while 7 * 0.5 = 3.5 gives 4. The product must fit
    // in 32 bits.
    return static_cast<std::int32_t>(std::nearbyint(coordinate * f));
}

}  // namespace

void GridPoint::operator+=(const GridPoint& other) {
    x_ += other.x_;
    y_ += other.y_;
}

void GridPoint::operator+=(std::int32_t n) {
    x_ += n;
    y_ += n;
}

void GridPoint::operator-=(const GridPoint& other) {
    x_ -= other.x_;
    y_ -= other.y_;
}

void GridPoint::operator-=(std::int32_t n) {
    x_ -= n;
    y_ -= n;
}

void GridPoint::operator*=(double f) {
    x_ = scaled(x_, f);
    y_ = scaled(y_, f);
}

std::int32_t GridPoint::distance(const GridPoint& other) const {
    // Widened before subtracting, so that far-apart coordinates cannot overflow. Offsets (1, 1)
    // give 1.41, hence 1.
    const double dx = static_cast<double>(x_) - other.x_;
    const double dy = static_cast<double>(y_) - other.y_;
    return static_cast<std::int32_t>(std::floor(std::sqrt(std::pow(dx, 2.0) + std::pow(dy, 2.0))));
}

GridPoint operator*(const GridPoint& p, double f) {
    return GridPoint(scaled(p.getX(), f), scaled(p.getY(), f));
}

}  // namespace skarmo::game
