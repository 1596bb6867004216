#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What a test hears in interleaved left and right 16-bit samples.
namespace skarmo::testing {

struct Heard {
    // The frames from the first sample above the floor to the last, both included.
    std::size_t firstFrame = 0;
    std::size_t frames = 0;
    // The energy of each channel over the whole.
    double left = 0;
    double right = 0;
    // Sign changes of the louder channel within the heard frames.
    std::size_t zeroCrossings = 0;
};

inline Heard hear(std::span<const std::int16_t> samples) {
    // Below this a sample is the silence a device adds, or the tail of an envelope.
    constexpr int kFloor = 64;
    Heard heard;
    std::size_t last = 0;
    bool any = false;
    for (std::size_t frame = 0; frame * 2 + 1 < samples.size(); ++frame) {
        const int l = samples[frame * 2];
        const int r = samples[frame * 2 + 1];
        heard.left += static_cast<double>(l) * l;
        heard.right += static_cast<double>(r) * r;
        if (l > kFloor || l < -kFloor || r > kFloor || r < -kFloor) {
            if (!any) {
                heard.firstFrame = frame;
                any = true;
            }
            last = frame;
        }
    }
    if (!any) {
        return heard;
    }
    heard.frames = last - heard.firstFrame + 1;
    const std::size_t channel = heard.left >= heard.right ? 0 : 1;
    int previous = 0;
    for (std::size_t frame = heard.firstFrame; frame <= last; ++frame) {
        const int sample = samples[frame * 2 + channel];
        if (sample == 0) {
            continue;
        }
        if ((sample > 0) != (previous > 0) && previous != 0) {
            ++heard.zeroCrossings;
        }
        previous = sample;
    }
    return heard;
}

}  // namespace skarmo::testing
