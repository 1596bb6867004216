#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace skarmo::testing {

// The high-score table's order, written out apart from the string list's: upper-cased byte by
// byte, greatest first.
inline bool tableOrderBefore(std::string_view a, std::string_view b) {
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                        [&upper](char x, char y) { return upper(x) < upper(y); });
}

// The lines of a table's text, each without its CR LF; a last line may lack one.
inline std::vector<std::string_view> tableLinesOf(std::string_view content) {
    std::vector<std::string_view> lines;
    for (std::string_view rest = content; !rest.empty();) {
        const std::size_t end = rest.find("\r\n");
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    return lines;
}

}  // namespace skarmo::testing
