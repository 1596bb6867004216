#include "platform/frame_layout.h"

#include <gtest/gtest.h>

namespace skarmo::platform {
namespace {

struct LayoutCase {
    const char* what;
    int outputWidth;
    int outputHeight;
    FrameLayout expected;
};

TEST(FrameLayoutTest, WholeMultiplesAtOrAboveTheFrameSizeAndAScaledDownFrameBelowIt) {
    const LayoutCase cases[] = {
        {"exactly the frame", 640, 480, {0, 0, 640, 480, true}},
        {"just short of twice", 1279, 959, {319, 239, 640, 480, true}},
        {"exactly twice", 1280, 960, {0, 0, 1280, 960, true}},
        {"twice, centred on black", 1300, 1000, {10, 20, 1280, 960, true}},
        {"width limits the multiple", 1300, 2000, {10, 520, 1280, 960, true}},
        {"height limits the multiple", 3000, 1000, {860, 20, 1280, 960, true}},
        {"a wide full screen", 1920, 1080, {320, 60, 1280, 960, true}},
        {"smaller both ways", 500, 400, {0, 12, 500, 375, false}},
        {"only lower than the frame", 640, 400, {53, 0, 533, 400, false}},
        {"only narrower than the frame", 320, 1000, {0, 380, 320, 240, false}},
        {"one pixel short", 639, 480, {0, 0, 639, 479, false}},
        {"a sliver", 1, 1, {0, 0, 1, 1, false}},
        {"no area at all", 0, 0, {0, 0, 0, 0, true}},
        {"a negative area", -5, 300, {0, 0, 0, 0, true}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameLayout layout = layOutFrame(640, 480, c.outputWidth, c.outputHeight);
        EXPECT_EQ(layout, c.expected) << layout.x << "," << layout.y << " " << layout.width << "x"
                                      << layout.height << " whole " << layout.wholeMultiple;
    }
}

TEST(FrameLayoutTest, AScaledDownFrameStaysWithinTheOutputAndKeepsItsAspect) {
    for (int outputWidth = 1; outputWidth < 640; outputWidth += 7) {
        for (int outputHeight = 1; outputHeight < 700; outputHeight += 11) {
            const FrameLayout layout = layOutFrame(640, 480, outputWidth, outputHeight);
            ASSERT_FALSE(layout.wholeMultiple);
            ASSERT_GE(layout.x, 0);
            ASSERT_GE(layout.y, 0);
            ASSERT_LE(layout.x + layout.width, outputWidth);
            ASSERT_LE(layout.y + layout.height, outputHeight);
            // One side fills the output; the other keeps 4:3 to within a rounded pixel.
            ASSERT_TRUE(layout.width == outputWidth || layout.height == outputHeight);
            ASSERT_NEAR(layout.width * 3.0, layout.height * 4.0, 4.0)
                << outputWidth << " x " << outputHeight;
        }
    }
}

}  // namespace
}  // namespace skarmo::platform
