/*
 * Draws block-letter words onto a finished picture. Each accessor owns one word as a
 * function-local static, built on the first call and handed out by reference, so callers share a
 * single copy that lasts as long as the program. The word's top-left position is in the picture's
 * 1-based rows and columns, and stamp() turns it into an index into the flat cell array.
 */
#include "lettering.h"

#include <cstddef>

namespace skarmo::paint {

namespace {

// Opaque black, alpha byte first, in the same packed form as the other cells.
constexpr std::uint32_t kBlack = 0xFF000000;

}  // namespace

// S K A R M O: the S seven rows tall with a doubled left stem, the others six rows tall.
const Lettering& skarmoTitle() {
    static const Lettering lettering{
        2,
        16,
        {
            "XXXXXXX............................................",
            "XX....X..X...X......X.....XXXXX...X.....X...XXXXXXX",
            "XX.......X..X......X.X....X....X..XX...XX...X.....X",
            "XXXXXXX..XXX......X...X...X....X..X.X.X.X...X.....X",
            "......X..X..X.....XXXXX...XXXXX...X..X..X...X.....X",
            "X.....X..X...X...X.....X..X...X...X.....X...X.....X",
            "XXXXXXX..X....X..X.....X..X....X..X.....X...XXXXXXX",
        },
    };
    return lettering;
}

// Fills rows 3 to 8 and columns 25 to 53, above the button.
const Lettering& gameWord() {
    static const Lettering lettering{
        3,
        25,
        {
            "XXXXXXX......................",
            "X.....X....X....X....X..XXXXX",
            "X.........X.X...XX..XX..X....",
            "X..XXXX..XX.XX..X.XX.X..XXX..",
            "X.....X..XXXXX..X.XX.X..X....",
            "XXXXXXX.XX...XX.X....X..XXXXX",
        },
    };
    return lettering;
}

const Lettering& overWord() {
    static const Lettering lettering{
        53,
        27,
        {
            "XXXXXXX.....................",
            "X.....X.X....X..XXXXX..XXXXX",
            "X.....X..X..X...X......X...X",
            "X.....X..XX.X...XXX....XXXXX",
            "X.....X...XX....X......X.XX.",
            "XXXXXXX...XX....XXXXX..X..XX",
        },
    };
    return lettering;
}

// Six lines of 21 characters from row 2, column 29, so the word ends at column 49.
const Lettering& youWord() {
    static const Lettering lettering{
        2,
        29,
        {
            "XX...XX..............",
            ".XX.XX..XXXXXX..X...X",
            "..XXX...X....X..X...X",
            "...X....X....X..X...X",
            "...X....X....X..X...X",
            "...X....XXXXXX..XXXXX",
        },
    };
    return lettering;
}

const Lettering& winWord() {
    static const Lettering lettering{
        54,
        31,
        {
            "X...X...X.............XX",
            ".X..XX.X...X..X....X..XX",
            ".X.X.X.X...X..XXX..X..XX",
            ".XXX.X.X...X..X.XX.X....",
            "..XX.XX....X..X..XXX..XX",
            "..X...X....X..X....X..XX",
        },
    };
    return lettering;
}

// Overwrites only the cells marked 'X', so it has to run after the painting beneath is complete.
// There is no bounds check: a word must fit the grid from its top-left cell on, as the title does
// with columns 16 to 66.
void stamp(const Lettering& lettering, screens::Picture& picture) {
    for (std::size_t line = 0; line < lettering.rows.size(); ++line) {
        const std::string_view cells = lettering.rows[line];
        for (std::size_t offset = 0; offset < cells.size(); ++offset) {
            if (cells[offset] != 'X') {
                continue;
            }
            // The position counts from 1 and the array from 0. The title's first 'X', at row 2 and
            // column 16, becomes row 1 and column 15, which is cell 1 * 80 + 15 = 95.
            const auto row = static_cast<std::size_t>(lettering.topRow - 1) + line;
            const auto column = static_cast<std::size_t>(lettering.leftColumn - 1) + offset;
            picture.cells[row * screens::kPictureColumns + column] = kBlack;
        }
    }
}

}  // namespace skarmo::paint
