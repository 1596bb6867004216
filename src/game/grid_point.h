#pragma once

#include <cstdint>

namespace skarmo::game {

// A board cell (x, y): x is the column, counted from 1 at the left; y is the row, counted from
// 1 at the top and growing downward. The in-place operators change the left operand and return
// nothing.
class GridPoint {
public:
    GridPoint() = default;
    GridPoint(std::int32_t x, std::int32_t y) : x_(x), y_(y) {}

    std::int32_t getX() const { return x_; }
    std::int32_t getY() const { return y_; }
    void setX(std::int32_t x) { x_ = x; }
    void setY(std::int32_t y) { y_ = y; }
    void reset() {
        x_ = 0;
        y_ = 0;
    }

    void operator+=(const GridPoint& other);
    // Adds n to both coordinates.
    void operator+=(std::int32_t n);
    void operator-=(const GridPoint& other);
    // Subtracts n from both coordinates.
    void operator-=(std::int32_t n);
    // Scales both coordinates by f, rounding each to the nearest integer, halves to even.
    void operator*=(double f);

    // The whole-cell distance: the square root of dx² + dy², rounded down.
    std::int32_t distance(const GridPoint& other) const;

    bool operator==(const GridPoint&) const = default;

private:
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

// Inline: every robot adds each of the eight directions to its cell every turn.
inline GridPoint operator+(const GridPoint& a, const GridPoint& b) {
    return GridPoint(a.getX() + b.getX(), a.getY() + b.getY());
}
inline GridPoint operator-(const GridPoint& a, const GridPoint& b) {
    return GridPoint(a.getX() - b.getX(), a.getY() - b.getY());
}
// Rounds as the in-place scaling does.
GridPoint operator*(const GridPoint& p, double f);

}  // namespace skarmo::game
