#pragma once

#include <cstdint>

namespace skarmo::paint {

// A colour being painted, channels 0..255 kept in floating point until the last step.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

inline constexpr Rgb grey(double level) {
    return {level, level, level};
}

// `from` at t = 0, `to` at t = 1.
Rgb mix(Rgb from, Rgb to, double t);
Rgb scale(Rgb colour, double factor);
Rgb add(Rgb colour, Rgb delta);
Rgb subtract(Rgb a, Rgb b);

Rgb unpack(std::uint32_t argb);
// Rounds each channel and sets alpha 0xFF.
std::uint32_t pack(Rgb colour);

// Keeps a tinted colour inside the button's warm range (red 0xD2..0xFF, green 0x3A..0xFE,
// blue up to 0xFE, green never above red nor blue above green); neutral greys pass unchanged.
std::uint32_t keepWarm(std::uint32_t argb);

}  // namespace skarmo::paint
