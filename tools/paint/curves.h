#pragma once

#include <algorithm>
#include <cmath>

namespace skarmo::paint {

inline double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// 0 at `edge0`, 1 at `edge1`, eased in between; `edge0` may lie above `edge1`.
inline double smoothstep(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

inline double gaussian(double x, double width) {
    return std::exp(-(x / width) * (x / width));
}

}  // namespace skarmo::paint
