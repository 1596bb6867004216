#include "platform/text.h"

#include <cstddef>
#include <cstdint>

namespace skarmo::platform {
namespace {

// The length of the UTF-8 character at the start of `text` when it is valid and no control
// character; 0 otherwise.
std::size_t printableCharacterAt(std::string_view text) {
    const auto byte = [&text](std::size_t i) {
        return i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0};
    };
    const auto continues = [&byte](std::size_t i, std::uint8_t low, std::uint8_t high) {
        return byte(i) >= low && byte(i) <= high;
    };
    const std::uint8_t lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        // U+0080 to U+009F are the C1 controls.
        return continues(1, lead == 0xC2 ? 0xA0 : 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4
                                                                                               : 0;
    }
    return 0;
}

}  // namespace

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

namespace {

constexpr std::string_view kBase64UrlDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string toBase64Url(std::string_view bytes) {
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : bytes) {
        bits = (bits << 8U) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) {
            held -= 6;
            text.push_back(kBase64UrlDigits[(bits >> static_cast<unsigned>(held)) & 0x3FU]);
        }
    }
    if (held > 0) {
        text.push_back(kBase64UrlDigits[(bits << static_cast<unsigned>(6 - held)) & 0x3FU]);
    }
    return text;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const std::size_t digit = kBase64UrlDigits.find(c);
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        bits = (bits << 6U) | static_cast<std::uint32_t>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>((bits >> static_cast<unsigned>(held)) & 0xFFU));
        }
    }
    return bytes;
}

std::string escapeControls(std::string_view text) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = printableCharacterAt(text);
        if (length > 0) {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(text.front());
        shown += "\\x";
        shown += kDigits[byte >> 4U];
        shown += kDigits[byte & 0xFU];
        text.remove_prefix(1);
    }
    return shown;
}

}  // namespace skarmo::platform
