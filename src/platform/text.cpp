/*
 * Small byte-wise text helpers that ignore the locale and know nothing of multi-byte characters.
 */
#include "platform/text.h"

#include <cstddef>

namespace skarmo::platform {

std::string toDecimal(long long value) {
    return std::to_string(value);
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& byte : result) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte - 'a' + 'A');
        }
    }
    return result;
}

int compareBytes(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Plain char may be signed: byte 0xE9 would then count as -23 and sort before 'a' instead
        // of after it as 233.
        const auto left = static_cast<unsigned char>(a[i]);
        const auto right = static_cast<unsigned char>(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

std::string rightJustify(std::string_view text, int width) {
    // Must come before the cast, which would turn -1 into a huge size.
    if (width <= 0) {
        return {};
    }
    const auto size = static_cast<std::size_t>(width);
    if (text.size() >= size) {
        return std::string(text.substr(0, size));
    }
    // For example, "42" at width 5 gets three blanks in front.
    return std::string(size - text.size(), ' ') + std::string(text);
}

}  // namespace skarmo::platform
