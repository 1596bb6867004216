#include "platform/web/key_translation.h"

#include <array>
#include <cstddef>
#include <utility>

#include "platform/cp437.h"

namespace skarmo::platform {
namespace {

constexpr char kSpecialLead = '\xFF';

std::string special(char letter) {
    return {kSpecialLead, letter};
}

// The keypad keys that follow NumLock, each with its special key when NumLock is off.
constexpr std::array<std::pair<std::string_view, char>, 11> kKeypad = {{
    {"Numpad8", 'H'},
    {"Numpad2", 'P'},
    {"Numpad4", 'K'},
    {"Numpad6", 'M'},
    {"Numpad7", 'G'},
    {"Numpad1", 'O'},
    {"Numpad9", 'I'},
    {"Numpad3", 'Q'},
    {"Numpad5", 'L'},
    {"Numpad0", 'R'},
    {"NumpadDecimal", 'S'},
}};

// Named keys and the PC scan code the byte after 255 gives for them.
constexpr std::array<std::pair<std::string_view, char>, 21> kSpecialKeys = {{
    {"ArrowUp", 'H'}, {"ArrowDown", 'P'}, {"ArrowLeft", 'K'}, {"ArrowRight", 'M'}, {"Home", 'G'},
    {"End", 'O'},     {"PageUp", 'I'},    {"PageDown", 'Q'},  {"Insert", 'R'},     {"Delete", 'S'},
    {"F12", '\x86'},  {"F1", ';'},        {"F2", '<'},        {"F3", '='},         {"F4", '>'},
    {"F5", '?'},      {"F6", '@'},        {"F7", 'A'},        {"F8", 'B'},         {"F9", 'C'},
    {"F10", 'D'},
}};

// Named keys that stand for a control character.
constexpr std::array<std::pair<std::string_view, char>, 4> kControlKeys = {{
    {"Escape", '\x1B'},
    {"Enter", '\r'},
    {"Backspace", '\b'},
    {"Tab", '\t'},
}};

template <std::size_t N>
std::optional<char> lookUp(const std::array<std::pair<std::string_view, char>, N>& table,
                           std::string_view name) {
    for (const auto& [entry, value] : table) {
        if (entry == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The one code point of a UTF-8 text, if it is exactly one well-formed code point.
std::optional<char32_t> singleCodePoint(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto unit = static_cast<unsigned char>(text[i]);
        if ((unit & 0xC0) != 0x80) {
            return std::nullopt;
        }
        codePoint = codePoint << 6 | (unit & 0x3F);
    }
    return codePoint;
}

std::optional<std::string> characterText(std::string_view key) {
    const auto codePoint = singleCodePoint(key);
    if (!codePoint) {
        return std::nullopt;
    }
    const auto code = unicodeToCp437(*codePoint);
    if (!code) {
        return std::nullopt;
    }
    return std::string(1, static_cast<char>(*code));
}

}  // namespace

std::optional<std::string> keyTextFor(std::string_view key, std::string_view code) {
    // With NumLock on the keypad's key is its character; with it off a name such as "ArrowUp",
    // "Clear" or "Insert", or, in some browsers, "Unidentified".
    if (const auto letter = lookUp(kKeypad, code)) {
        if (auto character = characterText(key)) {
            return character;
        }
        return special(*letter);
    }
    if (auto character = characterText(key)) {
        return character;
    }
    if (const auto letter = lookUp(kSpecialKeys, key)) {
        return special(*letter);
    }
    if (const auto control = lookUp(kControlKeys, key)) {
        return std::string(1, *control);
    }
    return std::nullopt;
}

}  // namespace skarmo::platform
