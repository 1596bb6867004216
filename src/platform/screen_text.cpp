/*
 * Mirrors the printed grid as plain characters, to be read out as lines. Callers pass the grid's
 * position from before the grid itself prints or ends the line, so that both scroll alike. take()
 * leaves the rows standing, so it returns them again next time unless they change.
 */
#include "platform/screen_text.h"

#include <algorithm>

namespace skarmo::platform {
namespace {

// Bytes from 128 up become blanks whether char is signed or not.
char readable(char byte) {
    return byte >= ' ' && byte <= '~' ? byte : ' ';
}

}  // namespace

void ScreenText::print(int row, int column, std::string_view text) {
    changed_ = true;
    for (const char byte : text) {
        // Text ending at row 60, column 80 scrolls nothing until another character follows.
        if (row > kTextRows) {
            scroll();
            row = kTextRows;
        }
        rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
            readable(byte);
        if (++column > kTextColumns) {
            column = 1;
            ++row;
        }
    }
}

void ScreenText::lineEnd(int row) {
    if (row > kTextRows) {
        scroll();
    }
}

void ScreenText::clear() {
    for (auto& row : rows_) {
        row.fill(' ');
    }
    changed_ = true;
}

std::string ScreenText::take() {
    changed_ = false;
    std::string lines;
    for (const auto& row : rows_) {
        const std::string_view text(row.data(), row.size());
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            continue;
        }
        if (!lines.empty()) {
            lines += '\n';
        }
        // With "ab" in columns 3 and 4, first is 2, the last index 3, and the length 2.
        lines += text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    return lines;
}

void ScreenText::scroll() {
    std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
    rows_.back().fill(' ');
}

}  // namespace skarmo::platform
