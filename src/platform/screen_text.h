#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/screen_format.h"

namespace skarmo::platform {

// The letters the text grid shows, kept beside its pixels so that they can be read out: printed
// text lands where the grid paints it, wraps, scrolls and clears as the grid does. Only
// printable ASCII counts as text; every other byte (the pictures' blocks) reads as a space.
class ScreenText {
public:
    ScreenText() { clear(); }

    // `text` printed from (row, column), the grid's position before the print; a row of
    // kTextRows + 1 is the grid's pending scroll.
    void print(int row, int column, std::string_view text);
    // The line end that the grid takes from `row`: it scrolls first when `row` is pending.
    void lineEnd(int row);
    void clear();

    // Whether anything was printed or cleared since the last take().
    bool changed() const { return changed_; }
    // The rows that hold text, each without its trailing spaces, one line each from the top;
    // resets changed().
    std::string take();
    // Resets changed() without reading.
    void discard() { changed_ = false; }

private:
    void scroll();

    std::array<std::array<char, kTextColumns>, kTextRows> rows_{};
    bool changed_ = false;
};

}  // namespace skarmo::platform
