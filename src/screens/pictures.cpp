/*
 * Paints a picture cell by cell through the platform's cursor, colour and print calls.
 */
#include "screens/pictures.h"

#include "platform/platform.h"

namespace skarmo::screens {

namespace {

// Byte 0xDB is the full block of code page 437, so the foreground colour alone fills the cell.
constexpr const char* kFullBlock = "\xDB";

}  // namespace

void drawPicture(const Picture& picture) {
    for (int column = 1; column <= kPictureColumns; ++column) {
        for (int row = 1; row <= kPictureRows; ++row) {
            platform::setTextPosition(row, column);
            platform::setForeground(picture.at(row, column));
            platform::print(kFullBlock);
        }
    }
}

void showPicture(const Picture& picture) {
    drawPicture(picture);
    platform::waitForKey();
}

}  // namespace skarmo::screens
