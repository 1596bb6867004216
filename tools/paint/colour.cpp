/*
 * Does colour arithmetic in floating point and converts to and from packed ARGB; sums and blends
 * may leave 0..255, and channels are rounded and limited only on packing.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace skarmo::paint {

namespace {

// Without the clamp a channel of 300 would spill into its neighbour's bits; here it becomes 255,
// and -3 becomes 0.
std::uint32_t channel(double value) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Rgb mix(Rgb from, Rgb to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t};
}

Rgb scale(Rgb colour, double factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

Rgb add(Rgb colour, Rgb delta) {
    return {colour.r + delta.r, colour.g + delta.g, colour.b + delta.b};
}

Rgb subtract(Rgb a, Rgb b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}

Rgb unpack(std::uint32_t argb) {
    return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
            static_cast<double>(argb & 0xFF)};
}

std::uint32_t pack(Rgb colour) {
    return 0xFF000000u | channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

std::uint32_t keepWarm(std::uint32_t argb) {
    std::uint32_t red = (argb >> 16) & 0xFF;
    std::uint32_t green = (argb >> 8) & 0xFF;
    std::uint32_t blue = argb & 0xFF;
    if (red == green && green == blue) {
        return argb;
    }
    red = std::max(red, 0xD2u);
    // Red is raised first because it caps green, which then caps blue: 0x204060 ends as red 0xD2,
    // green 0x40, blue 0x40.
    green = std::clamp(green, 0x3Au, std::min(red, 0xFEu));
    blue = std::min({blue, green, 0xFEu});
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

}  // namespace skarmo::paint
