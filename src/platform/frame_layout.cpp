/*
 * Sizes the frame by the tighter of the two axis ratios, then centres it, with integer division
 * leaving an odd spare pixel at the right or bottom.
 */
#include "platform/frame_layout.h"

#include <algorithm>
#include <cmath>

namespace skarmo::platform {

FrameLayout layOutFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                        FrameScale scale) {
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
        return {};
    }
    FrameLayout layout;
    const bool holdsFrame = outputWidth >= frameWidth && outputHeight >= frameHeight;
    // For a 320 x 200 frame in 1000 x 700, whole is 3 and exact 3.125: Whole gives 960 x 600 at
    // (20, 50), Fill gives 1000 x 625 at (0, 37) with sharpMultiple 4.
    const int whole = std::min(outputWidth / frameWidth, outputHeight / frameHeight);
    const double exact = std::min(static_cast<double>(outputWidth) / frameWidth,
                                  static_cast<double>(outputHeight) / frameHeight);
    // Fill at an exact multiple, such as 2.0, also takes this branch and so keeps wholeMultiple
    // true.
    if (holdsFrame && (scale == FrameScale::Whole || exact == whole)) {
        layout.width = frameWidth * whole;
        layout.height = frameHeight * whole;
    } else {
        // Rounding may not take the frame past the side that limits it.
        layout.width =
            std::clamp(static_cast<int>(std::lround(frameWidth * exact)), 1, outputWidth);
        layout.height =
            std::clamp(static_cast<int>(std::lround(frameHeight * exact)), 1, outputHeight);
        layout.wholeMultiple = false;
        layout.sharpMultiple = holdsFrame ? whole + 1 : 1;
    }
    layout.x = (outputWidth - layout.width) / 2;
    layout.y = (outputHeight - layout.height) / 2;
    return layout;
}

}  // namespace skarmo::platform
