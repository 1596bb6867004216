#pragma once

#include <cstdint>
#include <string_view>

#include "game/cell_look.h"

namespace skarmo::screens {

// The column that centres `text` on the 80-column grid: 40 minus half its length, rounded to
// the nearest column, an exact half to the even one.
std::int32_t centreColumn(std::string_view text);

// The help page on a cleared screen: the title, the rules, the keys, the legend of glyphs and
// sprites, and the prompt for the display mode on row 40. Leaves white on black and the cursor
// at the start of row 41; reads no key. The legend is drawn in `palette`.
void showHelpPage(game::Palette palette);

// The splash picture with the maker's name until a key, then the help page until "A" or "G"
// in either case. The key that ends the splash stays queued and may make the choice; every key
// still waiting after the choice is discarded. Returns the asciiMode chosen: -1 for "A", 0 for
// "G".
std::int32_t showTitleAndHelp(game::Palette palette);

}  // namespace skarmo::screens
