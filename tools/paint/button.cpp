#include "button.h"

#include <algorithm>
#include <cmath>

#include "curves.h"

namespace skarmo::paint {

namespace {

// Radius where the raised outer rim drops into the inner dish.
constexpr double kLipRadius = 0.745;

const Rgb kGlossLow{0xFF, 0xE8, 0x99};
const Rgb kGlossHigh{0xFF, 0xF2, 0xA9};

// Where a point of the disc lies: its radius (1 at the edge), the direction from the centre
// (across: -1 left to 1 right, down: -1 top to 1 bottom) and the light from the upper left.
struct DiscPoint {
    double radius;
    double across;
    double down;
    double u;  // column offset, -1 at the left edge to 1 at the right
    double v;  // row offset, -1 at the top to 1 at the bottom
    double light;
};

// The raised rim: deep orange at the edge, lighter towards the dish, lit from the upper left
// and deepest at the bottom, with a darker outline along the edge. Its blue warms towards
// the gloss above.
Rgb rim(const DiscPoint& p) {
    const double height = smoothstep(0.98, 0.74, p.radius);
    const double outline = smoothstep(0.93, 1.0, p.radius);
    const double below = std::max(0.0, p.down);
    const double green = (0x41 + 50.0 * height + 7.0 * p.light * height - 7.0 * below * height) *
                         (1.0 - 0.07 * outline);
    const double red = 255.0 - 26.0 * outline - 5.0 * std::max(0.0, p.v) * height;
    return {red, green, 0x0A + 3.0 * height + 8.0 * (0.5 - 0.5 * p.v) + 4.0 * p.u};
}

// The inner dish: a softer orange with a bright ring just inside the lip.
Rgb dish(const DiscPoint& p) {
    const double ring = gaussian(p.radius - 0.675, p.radius < 0.675 ? 0.09 : 0.05);
    const double green = 0x77 + 31.0 * ring + 6.0 * p.light * (0.5 + 0.5 * ring);
    const double red = 255.0 - 4.0 * std::max(0.0, p.v) - 3.0 * std::max(0.0, p.u);
    return {red, green, 0x3B + 16.0 * ring - 5.0 * p.u + 3.0 * p.v};
}

// The cream-yellow highlight over the top of the disc, rows 13 to 19: brightest at the top,
// fading out downwards and towards the sides.
Rgb gloss(Rgb base, int row, int column, const Look& look) {
    const double dy = (row - kCentreRow) / kDiscHalfHeight;
    const double halfWidth = kDiscHalfWidth * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    const double across = std::abs(column - kCentreColumn) / std::max(halfWidth, 1e-9);
    const double amount =
        smoothstep(21.2, 17.8, row) * smoothstep(1.3, 0.6, across) * 0.98 * look.glossStrength;
    const Rgb cream = mix(kGlossLow, kGlossHigh, smoothstep(18.5, 13.5, row));
    return mix(base, cream, clamp01(amount));
}

// A faint ripple of a level or two, like the grain of a rendered image, so that neighbouring
// cells of the smooth shading seldom come out as the same colour.
Rgb grain(int row, int column) {
    return {0.0, 2.4 * std::sin(1.3 * column + 0.7 * row),
            2.4 * std::sin(0.8 * column - 1.9 * row + 1.0)};
}

}  // namespace

ButtonCell buttonCell(int row, int column, const Look& look) {
    const double u = (column - kCentreColumn) / kDiscHalfWidth;
    const double v = (row - kCentreRow) / kDiscHalfHeight;
    const double radius = std::hypot(u, v);
    const double gradient =
        std::hypot(u / kDiscHalfWidth, v / kDiscHalfHeight) / std::max(radius, 1e-9);
    const double coverage = clamp01(0.5 - (radius - 1.0) / gradient);
    if (coverage <= 0.0) {
        return {};
    }
    DiscPoint p{radius, u / std::max(radius, 1e-9), v / std::max(radius, 1e-9), u, v, 0.0};
    p.light = -0.8 * p.across - 0.6 * p.down;
    const Rgb base = mix(dish(p), rim(p), smoothstep(kLipRadius - 0.01, kLipRadius + 0.01, radius));
    const Rgb grained = add(base, grain(row, column));
    return {coverage, gloss(grained, row, column, look)};
}

}  // namespace skarmo::paint
