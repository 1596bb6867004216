/*
 * Checks the arithmetic of GridPoint: changes in place, sums and differences that make new points,
 * scaling by a double, and distance. Most checks turn a point into a pair with xy(), so one
 * comparison covers both coordinates. The larger groups of cases sit in tables that a loop walks,
 * copying a case's point before changing it in place. The tests share no state and may run in any
 * order.
 */
#include "game/grid_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace skarmo::game {
namespace {

using Coordinates = std::pair<std::int32_t, std::int32_t>;

// A pair brings the equality and the printing that EXPECT_EQ uses, so the tests ask neither of
// GridPoint.
Coordinates xy(const GridPoint& p) {
    return {p.getX(), p.getY()};
}

TEST(GridPointTest, AccessorsAndReset) {
    EXPECT_EQ(xy(GridPoint()), Coordinates(0, 0));

    GridPoint p(3, -7);
    EXPECT_EQ(xy(p), Coordinates(3, -7));
    p.setX(-2);
    EXPECT_EQ(xy(p), Coordinates(-2, -7));
    p.setY(9);
    EXPECT_EQ(xy(p), Coordinates(-2, 9));
    p.reset();
    EXPECT_EQ(xy(p), Coordinates(0, 0));

    const GridPoint source(11, 12);
    p = source;
    EXPECT_EQ(xy(p), Coordinates(11, 12));
}

struct InPlaceCase {
    std::string name;
    GridPoint start;
    std::function<void(GridPoint&)> apply;
    Coordinates expected;
};

TEST(GridPointTest, InPlaceOperations) {
    // Scaling rounds each coordinate by itself, with ties going to the even neighbour: 3 * 1.5 =
    // 4.5 gives 4, while 5 * 1.5 = 7.5 gives 8. Rounding ties away from zero would give 5 for the
    // first.
    const InPlaceCase cases[] = {
        {"sum", {3, 5}, [](GridPoint& p) { p += GridPoint(2, -9); }, {5, -4}},
        {"offset up", {3, 5}, [](GridPoint& p) { p += 4; }, {7, 9}},
        {"difference", {3, 5}, [](GridPoint& p) { p -= GridPoint(2, -9); }, {1, 14}},
        {"offset down", {3, 5}, [](GridPoint& p) { p -= 4; }, {-1, 1}},
        {"halves go to even", {3, 5}, [](GridPoint& p) { p *= 0.5; }, {2, 2}},
        {"halves go to even, odd neighbour below", {5, 7}, [](GridPoint& p) { p *= 0.5; }, {2, 4}},
        {"negative halves go to even", {-3, -5}, [](GridPoint& p) { p *= 0.5; }, {-2, -2}},
        {"scaling up", {3, 5}, [](GridPoint& p) { p *= 1.5; }, {4, 8}},
        {"non-halves go to the nearest", {7, -7}, [](GridPoint& p) { p *= 0.3; }, {2, -2}},
        {"negative factor", {4, 6}, [](GridPoint& p) { p *= -1.25; }, {-5, -8}},
    };
    for (const InPlaceCase& c : cases) {
        GridPoint p = c.start;
        c.apply(p);
        EXPECT_EQ(xy(p), c.expected) << c.name;
    }
}

struct ScaledCopyCase {
    GridPoint point;
    double factor;
    Coordinates expected;
};

TEST(GridPointTest, ScaledCopyRoundsLikeInPlaceScaling) {
    const ScaledCopyCase cases[] = {
        {{3, 5}, 1.5, {4, 8}},
        {{3, 5}, 0.5, {2, 2}},
        {{-3, 5}, 1.5, {-4, 8}},
        {{9, 1}, 1.0 / 3.0, {3, 0}},
    };
    for (const ScaledCopyCase& c : cases) {
        const GridPoint scaled = c.point * c.factor;
        EXPECT_EQ(xy(scaled), c.expected) << c.factor;
        // The same product is taken through operator*= as well, so the two ways of scaling cannot
        // drift apart in their rounding.
        GridPoint inPlace = c.point;
        inPlace *= c.factor;
        EXPECT_EQ(xy(inPlace), c.expected) << c.factor;
    }
}

TEST(GridPointTest, SumAndDifferenceMakeNewPoints) {
    const GridPoint a(3, 5);
    const GridPoint b(-1, 2);
    EXPECT_EQ(xy(a + b), Coordinates(2, 7));
    EXPECT_EQ(xy(a - b), Coordinates(4, 3));
    EXPECT_EQ(xy(b - a), Coordinates(-4, -3));
}

struct DistanceCase {
    GridPoint from;
    GridPoint to;
    std::int32_t expected;
};

TEST(GridPointTest, DistanceIsTheRootRoundedDown) {
    // The root is cut, not rounded: (0, 0) to (7, 7) gives the root of 98, about 9.9, and expects
    // 9. The last case has 79 * 79 + 57 * 57 = 9490, between 97 squared (9409) and 98 squared
    // (9604).
    const DistanceCase cases[] = {
        {{1, 1}, {4, 5}, 5}, {{4, 5}, {1, 1}, 5},    {{0, 0}, {2, 3}, 3},
        {{0, 0}, {1, 1}, 1}, {{7, 7}, {7, 7}, 0},    {{-3, 0}, {0, 4}, 5},
        {{0, 0}, {7, 7}, 9}, {{10, 10}, {10, 2}, 8}, {{1, 1}, {80, 58}, 97},
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(c.from.distance(c.to), c.expected)
            << "(" << c.from.getX() << ", " << c.from.getY() << ") to (" << c.to.getX() << ", "
            << c.to.getY() << ")";
    }
}

}  // namespace
}  // namespace skarmo::game
