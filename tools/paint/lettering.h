#pragma once

#include <string_view>
#include <vector>

#include "screens/picture.h"

namespace skarmo::paint {

// Block letters as a grid: 'X' is a black cell, '.' leaves the picture as it is.
struct Lettering {
    int topRow;
    int leftColumn;
    std::vector<std::string_view> rows;
};

const Lettering& skarmoTitle();
const Lettering& gameWord();
const Lettering& overWord();
const Lettering& youWord();
const Lettering& winWord();

void stamp(const Lettering& lettering, screens::Picture& picture);

}  // namespace skarmo::paint
