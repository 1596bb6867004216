#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/screen_format.h"

namespace skarmo::platform {

// The 80 x 60 text grid painted into a 640 x 480 frame buffer with the code-page-437 glyphs.
// Without pixels it still keeps its position and colours, and paints nothing.
class TextGrid {
public:
    static constexpr int kPendingRow = kTextRows + 1;

    void attach(std::uint32_t* pixels) { pixels_ = pixels; }
    // Row 1, column 1, white on opaque black; the pixels are left alone.
    void reset();

    void setPosition(int row, int column) {
        row_ = std::clamp(row, 1, kTextRows);
        column_ = std::clamp(column, 1, kTextColumns);
    }
    // kPendingRow after a wrap or line end from row 60, until something needs the row.
    int row() const { return row_; }
    int column() const { return column_; }

    void setForeground(Colour foreground) { foreground_ = foreground; }
    void setBackground(Colour background) { background_ = background; }
    Colour foreground() const { return foreground_; }
    Colour background() const { return background_; }

    void print(std::string_view text);
    void lineEnd();
    void clear();

private:
    void scrollIfPending();
    // Out of line and rare.
    [[gnu::noinline, gnu::cold]] void scroll();
    // The top left pixel of the cell at the text position, which must be on the grid.
    std::uint32_t* cellOrigin() const;

    std::uint32_t* pixels_ = nullptr;
    int row_ = 1;
    int column_ = 1;
    Colour foreground_ = kWhite;
    Colour background_ = kBlack;
};

}  // namespace skarmo::platform
