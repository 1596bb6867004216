/*
 * Checks where a 640x480 frame goes in an output of a given size: its offset, its size and the
 * kind of scaling. Tables fix exact layouts for chosen sizes, and sweeps over many sizes check the
 * rules they share. Without a scale argument, an output that can hold the frame gets the largest
 * whole multiple that fits; with FrameScale::Fill it gets the largest scale that fits, whole or
 * not. An output smaller than the frame gets a scaled-down one in both modes.
 */
#include "platform/frame_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace skarmo::platform {
namespace {

struct LayoutCase {
    const char* what;
    int outputWidth;
    int outputHeight;
    // The tables give x, y, width, height, wholeMultiple and sharpMultiple, in that order.
    FrameLayout expected;
};

TEST(FrameLayoutTest, WholeMultiplesAtOrAboveTheFrameSizeAndAScaledDownFrameBelowIt) {
    // The multiple is the smaller of the two whole quotients and the leftover is halved, rounding
    // down: 1300x1000 gives min(2, 2), so 1280x960 at (10, 20), while 1279x959 stays at 1 with
    // offsets 319 and 239. An output without area gives an empty layout that counts as whole.
    const LayoutCase cases[] = {
        {"exactly the frame", 640, 480, {0, 0, 640, 480, true, 1}},
        {"just short of twice", 1279, 959, {319, 239, 640, 480, true, 1}},
        {"exactly twice", 1280, 960, {0, 0, 1280, 960, true, 1}},
        {"twice, centred on black", 1300, 1000, {10, 20, 1280, 960, true, 1}},
        {"width limits the multiple", 1300, 2000, {10, 520, 1280, 960, true, 1}},
        {"height limits the multiple", 3000, 1000, {860, 20, 1280, 960, true, 1}},
        {"a wide full screen", 1920, 1080, {320, 60, 1280, 960, true, 1}},
        {"smaller both ways", 500, 400, {0, 12, 500, 375, false, 1}},
        {"only lower than the frame", 640, 400, {53, 0, 533, 400, false, 1}},
        {"only narrower than the frame", 320, 1000, {0, 380, 320, 240, false, 1}},
        {"one pixel short", 639, 480, {0, 0, 639, 479, false, 1}},
        {"a sliver", 1, 1, {0, 0, 1, 1, false, 1}},
        {"no area at all", 0, 0, {0, 0, 0, 0, true, 1}},
        {"a negative area", -5, 300, {0, 0, 0, 0, true, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameLayout layout = layOutFrame(640, 480, c.outputWidth, c.outputHeight);
        EXPECT_EQ(layout, c.expected) << layout.x << "," << layout.y << " " << layout.width << "x"
                                      << layout.height << " whole " << layout.wholeMultiple;
    }
}

TEST(FrameLayoutTest, AScaledDownFrameStaysWithinTheOutputAndKeepsItsAspect) {
    // The width stops below 640, so the frame is scaled down even where the height exceeds 480.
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
            // Half a pixel of rounding in the height shifts its product by 2, so 4.0 leaves some
            // room. A 640x400 output gives 533x400, which compares 1599 with 1600.
            ASSERT_NEAR(layout.width * 3.0, layout.height * 4.0, 4.0)
                << outputWidth << " x " << outputHeight;
        }
    }
}

TEST(FrameLayoutTest, TheFillScaleTakesTheLargestScaleThatFitsWholeOrNot) {
    // A fractional scale is rounded up for sharpMultiple: 1280x800 fits at 800 / 480 = 1.67, so
    // the width is 1066.67, rounded to 1067, x is 213 / 2 = 106 and sharpMultiple is 2. A scale
    // that comes out whole has sharpMultiple 1.
    const LayoutCase cases[] = {
        {"a handheld's screen: 1.67", 1280, 800, {106, 0, 1067, 800, false, 2}},
        {"a wide full screen: 2.25", 1920, 1080, {240, 0, 1440, 1080, false, 3}},
        {"just over twice", 1300, 1000, {0, 12, 1300, 975, false, 3}},
        {"just short of twice", 1279, 959, {0, 0, 1279, 959, false, 2}},
        {"a whole multiple is drawn as one", 1280, 960, {0, 0, 1280, 960, true, 1}},
        {"a whole multiple with a band", 1280, 1000, {0, 20, 1280, 960, true, 1}},
        {"exactly the frame", 640, 480, {0, 0, 640, 480, true, 1}},
        {"smaller: scaled down as ever", 500, 400, {0, 12, 500, 375, false, 1}},
        {"no area at all", 0, 0, {0, 0, 0, 0, true, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameLayout layout =
            layOutFrame(640, 480, c.outputWidth, c.outputHeight, FrameScale::Fill);
        EXPECT_EQ(layout, c.expected)
            << layout.x << "," << layout.y << " " << layout.width << "x" << layout.height
            << " whole " << layout.wholeMultiple << " sharp " << layout.sharpMultiple;
    }
}

TEST(FrameLayoutTest, AFilledFrameTouchesTwoSidesStaysCentredAndKeepsItsAspect) {
    for (int outputWidth = 640; outputWidth < 2600; outputWidth += 13) {
        for (int outputHeight = 480; outputHeight < 1700; outputHeight += 17) {
            SCOPED_TRACE(testing::Message() << outputWidth << " x " << outputHeight);
            const FrameLayout layout =
                layOutFrame(640, 480, outputWidth, outputHeight, FrameScale::Fill);
            ASSERT_TRUE(layout.width == outputWidth || layout.height == outputHeight);
            ASSERT_LE(layout.x + layout.width, outputWidth);
            ASSERT_LE(layout.y + layout.height, outputHeight);
            // An odd leftover can't be split evenly, so one band may be a pixel wider: 213 gives
            // 106 and 107.
            ASSERT_LE(std::abs(outputWidth - layout.width - 2 * layout.x), 1);
            ASSERT_LE(std::abs(outputHeight - layout.height - 2 * layout.y), 1);
            ASSERT_NEAR(layout.width * 3.0, layout.height * 4.0, 4.0);
            // The sharp step is the whole multiple just above the scale.
            const double scale = layout.width / 640.0;
            // The scale is recovered from the rounded width, so the lower bound gets 0.01 of
            // slack, about 6 pixels in 640.
            ASSERT_TRUE(layout.wholeMultiple ? layout.sharpMultiple == 1
                                             : layout.sharpMultiple - 1 < scale + 0.01 &&
                                                   scale < layout.sharpMultiple);
        }
    }
}

}  // namespace
}  // namespace skarmo::platform
