#pragma once

#include "screens/picture.h"

namespace skarmo::paint {

struct Paintings {
    screens::Picture splash;
    screens::Picture defeat;
    screens::Picture victory;
};

// Paints the three pictures: ground, button and figure by formula, then the lettering and
// the two fixed rows of the end pictures laid over them.
Paintings paintPictures();

}  // namespace skarmo::paint
