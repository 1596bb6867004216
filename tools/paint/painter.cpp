/*
 * Composes the pictures in layers. Two backgrounds, one per Look, are painted first; the
 * difference between the fixed eye row and the end painting is then measured once and spread over
 * both. Each background gets its figure and is packed into a Picture, and the fixed rows and
 * lettering go on last. Colours stay as Rgb until finish(), so the corrections are added before
 * packing. Rows and columns count from 1 throughout, and indexOf() maps them to the flat arrays.
 */
#include "painter.h"

#include <array>
#include <cstddef>

#include "button.h"
#include "colour.h"
#include "figures.h"
#include "ground.h"
#include "layout.h"
#include "lettering.h"
#include "telling_rows.h"

namespace skarmo::paint {

namespace {

using screens::kPictureColumns;
using screens::kPictureRows;

// The row the correction is measured on and centred on, and the row layRow() replaces in the end
// pictures. It must stay the row that eyeRow() describes.
constexpr int kEyeRow = 26;
constexpr int kShadowRow = 51;
// Largest share of brightness the figure's shadow takes away: a castShadow of 1.0 multiplies the
// colour by 0.94.
constexpr double kCastShadowDepth = 0.06;

// How far the correction that makes row 26 exact reaches into the rows above and below, so
// that the fixed row does not stand out as a seam.
constexpr std::array<double, 3> kCorrectionReach = {1.0, 0.55, 0.2};

// All factors are 1.0. The correction is measured against this look.
const Look kEndLook{};
// A slightly deeper halo, a touch more gloss and a lighter top of the shadow: small enough to
// show only where a cell was close to rounding the other way, about 150 cells.
const Look kSplashLook{1.01, 1.0012, 0.982};

// Row-major index from 1-based coordinates: (1, 1) gives 0, (2, 1) gives 80 and (60, 80) gives
// 4799. Arguments outside the grid are not caught.
std::size_t indexOf(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kPictureColumns +
           static_cast<std::size_t>(column - 1);
}

// Ground and button before any figure, with how much of each cell the button covers.
struct Background {
    std::array<Rgb, kPictureColumns * kPictureRows> colour{};
    // Stays as painted while `colour` is corrected, so kindOf() gives the same answer before and
    // after a correction.
    std::array<double, kPictureColumns * kPictureRows> disc{};
};

Background paintBackground(const Look& look) {
    Background background;
    for (int row = 1; row <= kPictureRows; ++row) {
        for (int column = 1; column <= kPictureColumns; ++column) {
            const ButtonCell button = buttonCell(row, column, look);
            const std::size_t i = indexOf(row, column);
            background.colour[i] =
                mix(grey(groundLevel(row, column, look)), button.colour, button.coverage);
            background.disc[i] = button.coverage;
        }
    }
    return background;
}

// The shadow is applied before the figure is mixed in, so the figure does not darken itself. A
// cell with no figure coverage can still be darkened.
Rgb withFigure(const Background& background, const Figure& figure, int row, int column) {
    const std::size_t i = indexOf(row, column);
    const FigureCell cell = figureCell(figure, row, column);
    Rgb colour = background.colour[i];
    // The shadow falls on the button only; cells of plain ground keep their colour.
    if (background.disc[i] > 0.0) {
        colour = scale(colour, 1.0 - kCastShadowDepth * cell.castShadow);
    }
    return mix(colour, cell.colour, cell.coverage);
}

// Ground has no button coverage, Disc is covered completely, and Edge is a blend of the two along
// the outline.
enum class CellKind { Ground, Disc, Edge };

CellKind kindOf(const Background& background, int row, int column) {
    const double disc = background.disc[indexOf(row, column)];
    return disc <= 0.0 ? CellKind::Ground : disc >= 1.0 ? CellKind::Disc : CellKind::Edge;
}

// The difference between the fixed row 26 and the painting, for every column; where the
// shared robot covers the row the difference is carried across from the columns beside it.
std::array<Rgb, kPictureColumns> eyeRowCorrection(const Background& background) {
    const Row exact = eyeRow();
    std::array<Rgb, kPictureColumns> correction{};
    std::array<bool, kPictureColumns> known{};
    for (int column = 1; column <= kPictureColumns; ++column) {
        // The fixed row shows the robot here, so its colour says nothing about the background
        // behind it.
        if (figureCell(sharedRobot(), kEyeRow, column).coverage > 0.0) {
            continue;
        }
        const auto c = static_cast<std::size_t>(column - 1);
        correction[c] =
            subtract(unpack(exact[c]), withFigure(background, sharedRobot(), kEyeRow, column));
        known[c] = true;
    }
    // Fills each gap linearly from the nearest measured columns. `known` is not updated, so filled
    // cells never serve as sources. With known neighbours at indexes 20 and 25, index 22 takes 2/5
    // of the way from left to right.
    for (std::size_t c = 0; c < correction.size(); ++c) {
        if (known[c]) {
            continue;
        }
        std::size_t left = c;
        // Neither scan checks the array bounds, so the robot must leave at least one column free
        // on each side of row 26.
        while (!known[left]) {
            --left;
        }
        std::size_t right = c;
        while (!known[right]) {
            ++right;
        }
        correction[c] = mix(correction[left], correction[right],
                            static_cast<double>(c - left) / static_cast<double>(right - left));
    }
    return correction;
}

// For a difference of 10, row 26 gets 10, rows 25 and 27 get 5.5, and rows 24 and 28 get 2.
void applyCorrection(Background& background, const std::array<Rgb, kPictureColumns>& correction) {
    for (int column = 1; column <= kPictureColumns; ++column) {
        const Rgb delta = correction[static_cast<std::size_t>(column - 1)];
        const auto correct = [&](int row, double share) {
            Rgb& colour = background.colour[indexOf(row, column)];
            colour = add(colour, scale(delta, share));
        };
        correct(kEyeRow, kCorrectionReach[0]);
        const CellKind kind = kindOf(background, kEyeRow, column);
        // The blend at the outline changes from row to row, so a difference found there does not
        // suit the cells above and below.
        if (kind == CellKind::Edge) {
            continue;
        }
        for (std::size_t reach = 1; reach < kCorrectionReach.size(); ++reach) {
            for (const int row :
                 {kEyeRow - static_cast<int>(reach), kEyeRow + static_cast<int>(reach)}) {
                // Keeps a difference measured on the button from spilling onto the ground where
                // the outline curves, and the other way round.
                if (kindOf(background, row, column) == kind) {
                    correct(row, kCorrectionReach[reach]);
                }
            }
        }
    }
}

screens::Picture finish(const Background& background, const Figure& figure) {
    screens::Picture picture{};
    for (int row = 1; row <= kPictureRows; ++row) {
        for (int column = 1; column <= kPictureColumns; ++column) {
            picture.cells[indexOf(row, column)] =
                keepWarm(pack(withFigure(background, figure, row, column)));
        }
    }
    return picture;
}

// Replaces the whole row, figure included, so it must follow finish().
void layRow(const Row& row, int rowNumber, screens::Picture& picture) {
    for (int column = 1; column <= kPictureColumns; ++column) {
        picture.cells[indexOf(rowNumber, column)] = row[static_cast<std::size_t>(column - 1)];
    }
}

}  // namespace

// The correction has to be measured before either background is changed, or it would be taken from
// an already corrected row. The splash receives the same correction, but not the fixed rows
// themselves.
Paintings paintPictures() {
    Background endBackground = paintBackground(kEndLook);
    Background splashBackground = paintBackground(kSplashLook);
    const std::array<Rgb, kPictureColumns> correction = eyeRowCorrection(endBackground);
    applyCorrection(endBackground, correction);
    applyCorrection(splashBackground, correction);

    Paintings paintings{};
    paintings.splash = finish(splashBackground, splashRobot());
    stamp(skarmoTitle(), paintings.splash);

    screens::Picture ending = finish(endBackground, sharedRobot());
    layRow(eyeRow(), kEyeRow, ending);
    layRow(shadowRow(), kShadowRow, ending);
    // Both end pictures are copied from one painting before any lettering, so they differ only in
    // their words. The words lie in rows 2 to 8 and 53 to 59 and leave the fixed rows 26 and 51
    // untouched.
    paintings.defeat = ending;
    stamp(gameWord(), paintings.defeat);
    stamp(overWord(), paintings.defeat);
    paintings.victory = ending;
    stamp(youWord(), paintings.victory);
    stamp(winWord(), paintings.victory);
    return paintings;
}

}  // namespace skarmo::paint
