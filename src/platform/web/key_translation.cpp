#include "platform/web/key_translation.h"

#include <array>
#include <cstddef>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_texts.h"

namespace skarmo::platform {
namespace {

using KeyName = std::pair<std::string_view, std::string_view>;

// The keypad keys that follow NumLock, by physical key, each with the special key it is when
// NumLock is off.
constexpr std::array<KeyName, 11> kKeypad = {{
    {"Numpad8", keys::kUp},
    {"Numpad2", keys::kDown},
    {"Numpad4", keys::kLeft},
    {"Numpad6", keys::kRight},
    {"Numpad7", keys::kHome},
    {"Numpad1", keys::kEnd},
    {"Numpad9", keys::kPageUp},
    {"Numpad3", keys::kPageDown},
    {"Numpad5", keys::kKeypadCentre},
    {"Numpad0", keys::kInsert},
    {"NumpadDecimal", keys::kDelete},
}};

// The keys without a character, by the name the browser gives them.
constexpr std::array<KeyName, 25> kNamedKeys = {{
    {"ArrowUp", keys::kUp},
    {"ArrowDown", keys::kDown},
    {"ArrowLeft", keys::kLeft},
    {"ArrowRight", keys::kRight},
    {"Home", keys::kHome},
    {"End", keys::kEnd},
    {"PageUp", keys::kPageUp},
    {"PageDown", keys::kPageDown},
    {"Insert", keys::kInsert},
    {"Delete", keys::kDelete},
    {"Escape", keys::kEscape},
    {"Enter", keys::kEnter},
    {"Backspace", keys::kBackspace},
    {"Tab", keys::kTab},
    {"F1", keys::kFunction[0]},
    {"F2", keys::kFunction[1]},
    {"F3", keys::kFunction[2]},
    {"F4", keys::kFunction[3]},
    {"F5", keys::kFunction[4]},
    {"F6", keys::kFunction[5]},
    {"F7", keys::kFunction[6]},
    {"F8", keys::kFunction[7]},
    {"F9", keys::kFunction[8]},
    {"F10", keys::kFunction[9]},
    {"F12", keys::kF12},
}};

template <std::size_t N>
std::optional<std::string> lookUp(const std::array<KeyName, N>& table, std::string_view name) {
    for (const auto& [entry, text] : table) {
        if (entry == name) {
            return std::string(text);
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
    if (auto special = lookUp(kKeypad, code)) {
        if (auto character = characterText(key)) {
            return character;
        }
        return special;
    }
    if (auto character = characterText(key)) {
        return character;
    }
    return lookUp(kNamedKeys, key);
}

}  // namespace skarmo::platform
