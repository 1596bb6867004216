/*
 * Holds stepDistance() to exact agreement with GridPoint::distance(), first for each offset within
 * the board's span and then for a few beyond it.
 */
#include "game/step_distance.h"

#include <gtest/gtest.h>

#include "game/grid_point.h"

namespace skarmo::game {
namespace {

// Every offset a robot's step can meet, in all four directions, against the distance itself.
TEST(StepDistanceTest, EqualsTheDistanceForEveryOffsetOnTheBoard) {
    // Only the offset matters here, so the other point may lie off the board: 40 - 79 gives x =
    // -39.
    const GridPoint origin(40, 30);
    for (std::int32_t dx = 0; dx <= 79; ++dx) {
        for (std::int32_t dy = 0; dy <= 57; ++dy) {
            for (const GridPoint& other :
                 {GridPoint(40 + dx, 30 + dy), GridPoint(40 - dx, 30 + dy),
                  GridPoint(40 + dx, 30 - dy), GridPoint(40 - dx, 30 - dy)}) {
                ASSERT_EQ(stepDistance(origin, other), origin.distance(other))
                    << "dx " << dx << ", dy " << dy;
                // The swapped order turns the sign of both differences around.
                ASSERT_EQ(stepDistance(other, origin), other.distance(origin))
                    << "dx " << dx << ", dy " << dy;
            }
        }
    }
}

// (80, 0) and (0, 58) each lie one step past the largest offsets of the test above, 79 and 57,
// where an index running over would show first.
TEST(StepDistanceTest, OffsetsBeyondTheBoardAreLeftToTheDistance) {
    const GridPoint origin(0, 0);
    for (const GridPoint& other :
         {GridPoint(80, 0), GridPoint(0, 58), GridPoint(-300, 400), GridPoint(1000, 1000)}) {
        EXPECT_EQ(stepDistance(origin, other), origin.distance(other));
    }
}

}  // namespace
}  // namespace skarmo::game
