#include "platform/text.h"

#include <cstddef>
#include <cstdint>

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
    if (width <= 0) {
        return {};
    }
    const auto size = static_cast<std::size_t>(width);
    if (text.size() >= size) {
        return std::string(text.substr(0, size));
    }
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

}  // namespace skarmo::platform
