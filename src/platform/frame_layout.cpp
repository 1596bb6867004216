#include "platform/frame_layout.h"

#include <algorithm>
#include <cmath>

namespace skarmo::platform {

FrameLayout layOutFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
        return {0, 0, 0, 0, true};
    }
    FrameLayout layout;
    if (outputWidth >= frameWidth && outputHeight >= frameHeight) {
        const int scale = std::min(outputWidth / frameWidth, outputHeight / frameHeight);
        layout.width = frameWidth * scale;
        layout.height = frameHeight * scale;
        layout.wholeMultiple = true;
    } else {
        const double scale = std::min(static_cast<double>(outputWidth) / frameWidth,
                                      static_cast<double>(outputHeight) / frameHeight);
        // Rounding may not take the frame past the side that limits it.
        layout.width =
            std::clamp(static_cast<int>(std::lround(frameWidth * scale)), 1, outputWidth);
        layout.height =
            std::clamp(static_cast<int>(std::lround(frameHeight * scale)), 1, outputHeight);
        layout.wholeMultiple = false;
    }
    layout.x = (outputWidth - layout.width) / 2;
    layout.y = (outputHeight - layout.height) / 2;
    return layout;
}

}  // namespace skarmo::platform
