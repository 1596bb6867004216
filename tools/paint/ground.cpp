#include "ground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "curves.h"
#include "telling_rows.h"

namespace skarmo::paint {

namespace {

// How much darker than white the halo is at a cell; zero outside it. The ring is darkest
// just inside its outer edge and along the left and right sides, faint at the top, and it
// fades out where the shadow takes over.
double haloDarkness(int row, int column) {
    const double u = (column - kCentreColumn) / kHaloHalfWidth;
    const double v = (row - kCentreRow) / kHaloHalfHeight;
    const double radius = std::hypot(u, v);
    const double gradient =
        std::hypot(u / kHaloHalfWidth, v / kHaloHalfHeight) / std::max(radius, 1e-9);
    const double signedDistance = (radius - 1.0) / gradient;
    const double coverage = clamp01(0.5 - signedDistance);
    const double side = std::abs(u) / std::max(radius, 1e-9);
    const double below = std::max(0.0, v) / std::max(radius, 1e-9);
    const double depth = 8.0 + 22.0 * std::pow(side, 1.3) + 14.0 * below * below;
    const double rim = 0.63 + 0.37 * smoothstep(0.86, 0.95, radius);
    const double fade = 1.0 - smoothstep(45.0, 49.5, row);
    return depth * rim * coverage * fade;
}

// The shadow's darkness along row 51, where it is widest and deepest, split into a flat
// envelope and the two dark patches that rise above it.
struct ShadowProfile {
    std::array<double, 80> envelope{};
    std::array<double, 80> patches{};
};

constexpr double kEnvelopeCeiling = 66.0;

const ShadowProfile& shadowProfile() {
    static const ShadowProfile profile = [] {
        ShadowProfile built;
        const Row row = shadowRow();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const double darkness = 255.0 - static_cast<double>(row[i] & 0xFF);
            built.envelope[i] = std::min(darkness, kEnvelopeCeiling);
            built.patches[i] = darkness - built.envelope[i];
        }
        return built;
    }();
    return profile;
}

// Linear in between the columns of the row-51 profile, zero beyond the picture.
double sampleAt(const std::array<double, 80>& values, double column) {
    if (column <= 1.0 || column >= 80.0) {
        return 0.0;
    }
    const double whole = std::floor(column);
    const auto index = static_cast<std::size_t>(whole) - 1;
    return std::lerp(values[index], values[index + 1], column - whole);
}

double shadowDarkness(int row, int column, const Look& look) {
    if (row >= 59) {
        return 0.0;
    }
    const double strength =
        row <= 51 ? smoothstep(42.0, 50.5, row) : 1.0 - 0.8 * smoothstep(51.0, 58.0, row);
    const double width = row <= 48   ? 1.0 - 0.2 * smoothstep(48.0, 43.0, row)
                         : row <= 52 ? 1.0
                                     : 1.0 - 0.17 * smoothstep(52.0, 58.0, row);
    const double patchStrength = gaussian(row - 51.0, 1.7);
    const double source = kCentreColumn + (column - kCentreColumn) / width;
    const ShadowProfile& profile = shadowProfile();
    const double darkness = sampleAt(profile.envelope, source) * strength +
                            sampleAt(profile.patches, source) * patchStrength;
    return row <= 47 ? darkness * look.shadowTopDepth : darkness;
}

}  // namespace

double groundLevel(int row, int column, const Look& look) {
    const double halo = haloDarkness(row, column) * look.haloDepth;
    const double shadow = shadowDarkness(row, column, look);
    return 255.0 * (1.0 - halo / 255.0) * (1.0 - shadow / 255.0);
}

}  // namespace skarmo::paint
