/*
 * Produces the two fixed rows as packed colours. The eye row is expanded from a table of runs,
 * while the shadow row is interpolated between grey anchors with slopes limited to keep the curve
 * monotone. Both tables count columns from 1 and the resulting rows from 0.
 */
#include "telling_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace skarmo::paint {

namespace {

// Both ends are inclusive, so a single column has first equal to last.
struct Run {
    int first;
    int last;
    std::uint32_t colour;
};

// The runs join up from column 1 to 80. A column left out would stay 0, which is transparent black
// rather than white.
constexpr Run kEyeRow[] = {
    {1, 12, 0xFFFFFFFF},  {13, 13, 0xFFEAEAEA}, {14, 14, 0xFFE1E1E1}, {15, 15, 0xFFE8E8E8},
    {16, 17, 0xFFECECEC}, {18, 18, 0xFFE8E4D2}, {19, 19, 0xFFD65D2A}, {20, 20, 0xFFFE460E},
    {21, 21, 0xFFFF5810}, {22, 22, 0xFFFF6810}, {23, 23, 0xFFFF7311}, {24, 24, 0xFFFF7911},
    {25, 25, 0xFFFF933A}, {26, 26, 0xFFFF9C4C}, {27, 27, 0xFFFF984B}, {28, 28, 0xFFFF8F43},
    {29, 29, 0xFFFF803F}, {30, 30, 0xFFFAC8B7}, {31, 31, 0xFFFCFCFC}, {32, 32, 0xFFFDFDFD},
    {33, 33, 0xFFFCFCFC}, {34, 34, 0xFFE89C90}, {35, 35, 0xFFFA6240}, {36, 36, 0xFFFF673F},
    {37, 37, 0xFFFC6746}, {38, 38, 0xFFF9E3DF}, {39, 41, 0xFFFDFDFD}, {42, 42, 0xFFFCFCFC},
    {43, 43, 0xFFE88679}, {44, 44, 0xFFFB5F3F}, {45, 45, 0xFFFF613F}, {46, 46, 0xFFFB664E},
    {47, 47, 0xFFF9F0EF}, {48, 49, 0xFFFDFDFD}, {50, 50, 0xFFFBFAFA}, {51, 51, 0xFFF1704E},
    {52, 52, 0xFFFF7C40}, {53, 53, 0xFFFF8847}, {54, 54, 0xFFFF8E4B}, {55, 55, 0xFFFF914C},
    {56, 56, 0xFFFF873A}, {57, 57, 0xFFFF6C11}, {58, 58, 0xFFFF6810}, {59, 59, 0xFFFF5F10},
    {60, 60, 0xFFFF520F}, {61, 61, 0xFFFF430E}, {62, 62, 0xFFE63F12}, {63, 63, 0xFFE1CDAA},
    {64, 64, 0xFFECECEB}, {65, 65, 0xFFECECEC}, {66, 66, 0xFFE8E8E8}, {67, 67, 0xFFE1E1E1},
    {68, 68, 0xFFE8E8E8}, {69, 80, 0xFFFFFFFF},
};

// Columns must rise strictly, because the slopes divide by their differences, and must start at 1
// and end at 80 to fill the row.
struct Anchor {
    int column;
    double level;
};

// The grey levels the shadow row passes through; between them it only falls or only rises.
constexpr Anchor kShadowAnchors[] = {
    {1, 0xFF},  {2, 0xFF},  {3, 0xFE},  {10, 0xF0}, {18, 0xC0}, {23, 0xA4},
    {27, 0x95}, {32, 0x8B}, {40, 0xBA}, {41, 0xBA}, {49, 0x8C}, {59, 0xAB},
    {67, 0xDE}, {73, 0xF8}, {77, 0xFE}, {78, 0xFE}, {79, 0xFF}, {80, 0xFF},
};

// Monotone cubic Hermite (Fritsch-Carlson) slopes, so that no column overshoots the anchors
// on either side and the two dark patches keep their given depth.
std::vector<double> monotoneSlopes() {
    constexpr std::size_t count = std::size(kShadowAnchors);
    std::vector<double> secant(count - 1);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        secant[i] = (kShadowAnchors[i + 1].level - kShadowAnchors[i].level) /
                    (kShadowAnchors[i + 1].column - kShadowAnchors[i].column);
    }
    std::vector<double> slope(count);
    slope[0] = secant[0];
    slope[count - 1] = secant[count - 2];
    for (std::size_t i = 1; i + 1 < count; ++i) {
        // Where the curve turns or runs flat the slope is zero, which puts the extreme on the
        // anchor itself. At column 27 the secants -3.75 and -2 average to -2.875; at column 32
        // they are -2 and 5.875, so the slope is 0.
        slope[i] = secant[i - 1] * secant[i] <= 0.0 ? 0.0 : (secant[i - 1] + secant[i]) / 2.0;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // Equal anchors need a flat piece between them, and the divisions below need a nonzero
        // secant.
        if (secant[i] == 0.0) {
            slope[i] = 0.0;
            slope[i + 1] = 0.0;
            continue;
        }
        const double a = slope[i] / secant[i];
        const double b = slope[i + 1] / secant[i];
        const double length = std::hypot(a, b);
        // Shrinks both slopes together to keep the piece monotone: ratios of 4 and 3 have length 5
        // and become 2.4 and 1.8.
        if (length > 3.0) {
            slope[i] = 3.0 * a / length * secant[i];
            slope[i + 1] = 3.0 * b / length * secant[i];
        }
    }
    return slope;
}

}  // namespace

Row eyeRow() {
    Row row{};
    for (const Run& run : kEyeRow) {
        for (int column = run.first; column <= run.last; ++column) {
            row[static_cast<std::size_t>(column - 1)] = run.colour;
        }
    }
    return row;
}

// The result is also the profile from which ground.cpp builds the shadow on other rows, so moving
// an anchor alters all three pictures.
Row shadowRow() {
    const std::vector<double> slope = monotoneSlopes();
    Row row{};
    for (std::size_t i = 0; i + 1 < std::size(kShadowAnchors); ++i) {
        const Anchor& left = kShadowAnchors[i];
        const Anchor& right = kShadowAnchors[i + 1];
        const double width = right.column - left.column;
        // Inner anchors are computed by both neighbouring pieces, which agree there because t = 1
        // and t = 0 each give the anchor's level.
        for (int column = left.column; column <= right.column; ++column) {
            const double t = (column - left.column) / width;
            const double h00 = (1 + 2 * t) * (1 - t) * (1 - t);
            const double h10 = t * (1 - t) * (1 - t);
            const double h01 = t * t * (3 - 2 * t);
            const double h11 = t * t * (t - 1);
            // Slopes are per column while t runs from 0 to 1, hence the factor `width`. At column
            // 29, between 149 at 27 and 139 at 32, t is 0.4 and the level is about 143.4, which is
            // stored as 0xFF8F8F8F.
            const double level = h00 * left.level + h10 * width * slope[i] + h01 * right.level +
                                 h11 * width * slope[i + 1];
            const auto grey = static_cast<std::uint32_t>(std::clamp(std::lround(level), 0L, 255L));
            row[static_cast<std::size_t>(column - 1)] = 0xFF000000u | grey * 0x010101u;
        }
    }
    return row;
}

}  // namespace skarmo::paint
