#pragma once

#include "screens/picture.h"

namespace skarmo::screens {

// Painted by tools/paint; the data is generated at build time.
extern const Picture splashPicture;
extern const Picture defeatPicture;
extern const Picture victoryPicture;

// Prints a full block in every cell, column by column from the left and top to bottom within
// a column, without the screen lock, so the picture builds up on screen. Afterwards the
// foreground is the colour of row 60, column 80 and the background is as it was.
void drawPicture(const Picture& picture);

// drawPicture, then waits for a key and leaves it queued for the next key poll.
void showPicture(const Picture& picture);

}  // namespace skarmo::screens
