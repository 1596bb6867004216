#pragma once

namespace skarmo::platform {

// How the frame grows in an area larger than itself.
enum class FrameScale {
    // The largest whole multiple that fits: every frame pixel a square of whole output pixels.
    Whole,
    // The largest scale that fits, whole or not.
    Fill,
};

// Where the frame stands in a window's drawable area, in output pixels.
struct FrameLayout {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // True when every frame pixel is a square of whole output pixels, drawn without filtering;
    // false for a frame scaled down, or filled, to a size that is no whole multiple.
    bool wholeMultiple = true;
    // The whole multiple that a frame filled to a size between two of them is first drawn at,
    // without filtering, before it is filtered down to its size, so that its cells stay even and
    // its edges sharp; 1 where no such step is needed.
    int sharpMultiple = 1;

    friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// Centres the frame in an output area: at the largest whole multiple that fits, or with Fill
// the largest scale that fits, when the area holds the frame at least once; otherwise scaled
// down with its aspect kept so that all of it stays in view. An empty area gives an empty
// layout.
FrameLayout layOutFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                        FrameScale scale = FrameScale::Whole);

}  // namespace skarmo::platform
