/*
 * Describes two robots as lists of simple shapes and works out how one of them looks in a single
 * cell of the grid. Each figure is a body, cuts taken out of it and coloured details painted on
 * it. A cell is sampled at many points: the signed distance to the body decides coverage and
 * shadow, and the covered points are averaged into one colour.
 */
#include "figures.h"

#include <algorithm>
#include <limits>

#include "curves.h"
#include "layout.h"

namespace skarmo::paint {

namespace {

constexpr int kSamplesPerSide = 8;
constexpr double kShadowOffset = 0.6;

const Rgb kEyeRed{0xFF, 0x64, 0x40};
const Rgb kMouthOrange{0xFF, 0x8C, 0x3E};
const Rgb kFrameRed{0xF6, 0x58, 0x2E};

// Negative inside the figure. The minimum joins the body shapes, so overlaps leave no seam; the
// maximum with a negated cut removes it: 0.5 deep in the body but 0.45 deep in a cut gives
// max(-0.5, 0.45) = 0.45, outside. An empty body is outside everywhere.
double bodyDistance(const Figure& figure, double column, double row) {
    double distance = std::numeric_limits<double>::max();
    for (const Shape& shape : figure.body) {
        distance = std::min(distance, signedDistance(shape, column, row));
    }
    for (const Shape& cut : figure.cuts) {
        distance = std::max(distance, -signedDistance(cut, column, row));
    }
    return distance;
}

bool inside(const std::vector<Shape>& shapes, double column, double row) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& shape) {
        return signedDistance(shape, column, row) < 0.0;
    });
}

// The figure's white: brightest at the upper left, with a slightly darker bevel along its
// outline so that it stands off the bright parts of the disc.
Rgb whiteAt(double column, double row, double distance) {
    // Well inside, the last term is 0; it grows over the outermost 0.45 of a cell and takes the
    // full 5 levels off at the outline.
    const double level = 253.0 - 0.06 * (column - kCentreColumn) - 0.09 * (row - kCentreRow) -
                         5.0 * smoothstep(-0.45, 0.0, distance);
    return grey(level);
}

}  // namespace

// Cells reach half a unit either side of their centre, so edges at .5 fill whole cells: an eye
// from 37.5 to 39.5 covers columns 38 and 39.
const Figure& splashRobot() {
    static const Figure figure{
        {
            box(35.5, 20.5, 45.5, 26.5, 2.0),  // head
            box(38.5, 26.3, 42.5, 27.7),       // neck
            box(30.5, 27.5, 50.5, 29.5, 0.9),  // shoulders
            box(33.5, 27.5, 47.5, 36.5, 0.8),  // chest
            box(30.5, 28.0, 32.5, 37.5, 0.8),  // left arm
            box(48.5, 28.0, 50.5, 37.5, 0.8),  // right arm
            box(35.5, 36.0, 39.5, 41.5, 0.5),  // left leg
            box(41.5, 36.0, 45.5, 41.5, 0.5),  // right leg
        },
        {},
        {
            {{box(37.5, 22.5, 39.5, 23.5, 0.3), box(41.5, 22.5, 43.5, 23.5, 0.3)}, kEyeRed},
            {{box(36.5, 27.5, 44.5, 28.5), box(36.5, 30.5, 44.5, 31.5), box(36.5, 28.5, 37.5, 30.5),
              box(43.5, 28.5, 44.5, 30.5)},
             kFrameRed},
        },
    };
    return figure;
}

// The slots start at 31.5, above the hands' top at 32.5, so the jaws open upwards.
const Figure& sharedRobot() {
    static const Figure figure{
        {
            box(39.5, 20.5, 41.5, 22.6, 0.7),  // antenna knob
            box(29.8, 22.5, 50.5, 32.4, 2.2),  // head
            box(37.5, 32.0, 43.5, 33.6),       // neck
            box(33.5, 33.4, 47.5, 40.5, 1.5),  // body
            box(30.0, 34.5, 51.0, 35.5),       // arms
            box(27.5, 32.5, 30.5, 36.0, 0.8),  // left hand
            box(50.5, 32.5, 53.5, 36.0, 0.8),  // right hand
        },
        {
            box(28.55, 31.5, 29.45, 34.0),  // slot of the left open jaw
            box(51.55, 31.5, 52.45, 34.0),  // slot of the right open jaw
        },
        {
            {{disc(36.0, 26.0, 1.62), disc(45.0, 26.0, 1.62)}, kEyeRed},
            {{box(37.5, 28.5, 42.5, 30.5, 0.6)}, kMouthOrange},
        },
    };
    return figure;
}

FigureCell figureCell(const Figure& figure, int row, int column) {
    constexpr double step = 1.0 / kSamplesPerSide;
    constexpr double samples = kSamplesPerSide * kSamplesPerSide;
    FigureCell cell;
    Rgb sum;
    for (int i = 0; i < kSamplesPerSide; ++i) {
        for (int j = 0; j < kSamplesPerSide; ++j) {
            // Samples sit at the centres of an 8 x 8 subgrid: for column 40, x runs from 39.5625
            // to 40.4375.
            const double x = column - 0.5 + (i + 0.5) * step;
            const double y = row - 0.5 + (j + 0.5) * step;
            // Looking up and to the left moves the shadow down and to the right. This comes before
            // the skip below, since shadow also falls where the body is absent.
            if (bodyDistance(figure, x - kShadowOffset, y - kShadowOffset) < 0.0) {
                cell.castShadow += 1.0 / samples;
            }
            const double distance = bodyDistance(figure, x, y);
            if (distance >= 0.0) {
                continue;
            }
            cell.coverage += 1.0 / samples;
            Rgb colour = whiteAt(x, y, distance);
            // Details colour only points already inside the body, and where they overlap the later
            // one wins.
            for (const Detail& detail : figure.details) {
                if (inside(detail.shapes, x, y)) {
                    colour = detail.colour;
                }
            }
            sum = add(sum, colour);
        }
    }
    // Coverage times 64 is the number of covered samples, so edge cells keep their full colour;
    // the test avoids dividing by zero.
    if (cell.coverage > 0.0) {
        cell.colour = scale(sum, 1.0 / (cell.coverage * samples));
    }
    return cell;
}

}  // namespace skarmo::paint
