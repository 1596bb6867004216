#pragma once

namespace skarmo::platform {

// Where the frame stands in a window's drawable area, in output pixels.
struct FrameLayout {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // True when every frame pixel is a square of whole output pixels, drawn without filtering;
    // false for a frame scaled down to fit an area smaller than itself.
    bool wholeMultiple = true;

    friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// Centres the frame in an output area: at the largest whole multiple that fits when the area
// holds the frame at least once, otherwise scaled down with its aspect kept so that all of it
// stays in view. An empty area gives an empty layout.
FrameLayout layOutFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight);

}  // namespace skarmo::platform
