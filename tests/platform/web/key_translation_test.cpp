/*
 * Checks how the two strings of a browser key event, its key and its code, become the key text
 * that the desktop gives for the same key. Each row of a table makes one call to keyTextFor and
 * compares the optional result, where nullopt stands for a key that gives nothing. The tables
 * cover ordinary keys, the keypad in both states of NumLock, and input that must give no text.
 */
#include "platform/web/key_translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/key_texts.h"

namespace skarmo::platform {
namespace {

// An empty optional equals nullopt and not an empty string, so a key that should give nothing
// cannot pass by giving "".
struct KeyCase {
    const char* key;
    const char* code;
    std::optional<std::string> text;
};

TEST(KeyTranslationTest, GivesTheKeyTextsOfTheDesktop) {
    // The key decides, not the place on the keyboard: KeyA gives "a" or "A". UTF-8 input comes out
    // as one byte of code page 437, so C3 A9 becomes 82, and C3 9F becomes E1 although its code is
    // Minus. kFunction counts from zero, which puts F10 at index 9.
    const KeyCase cases[] = {
        // Characters by what the key means now, as code-page-437 bytes.
        {"a", "KeyA", "a"},
        {"A", "KeyA", "A"},
        {"t", "KeyT", "t"},
        {" ", "Space", " "},
        {"8", "Digit8", "8"},
        {"\xC3\xA9", "KeyE", "\x82"},
        {"\xC3\x9F", "Minus", "\xE1"},
        // Keys without a character.
        {"Escape", "Escape", keys::kEscape},
        {"Enter", "Enter", keys::kEnter},
        {"Enter", "NumpadEnter", keys::kEnter},
        {"Backspace", "Backspace", keys::kBackspace},
        {"Tab", "Tab", keys::kTab},
        {"ArrowUp", "ArrowUp", keys::kUp},
        {"ArrowDown", "ArrowDown", keys::kDown},
        {"ArrowLeft", "ArrowLeft", keys::kLeft},
        {"ArrowRight", "ArrowRight", keys::kRight},
        {"Home", "Home", keys::kHome},
        {"End", "End", keys::kEnd},
        {"PageUp", "PageUp", keys::kPageUp},
        {"PageDown", "PageDown", keys::kPageDown},
        {"Insert", "Insert", keys::kInsert},
        {"Delete", "Delete", keys::kDelete},
        {"F1", "F1", std::string(keys::kFunction[0])},
        {"F10", "F10", std::string(keys::kFunction[9])},
        {"F12", "F12", keys::kF12},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyTextFor(c.key, c.code), c.text) << c.key << " " << c.code;
    }
}

TEST(KeyTranslationTest, TheKeypadGivesItsDigitWithNumLockOnAndItsSpecialKeyWithItOff) {
    // The code is the same in both states of NumLock, so the key has to tell them apart: Numpad8
    // gives "8" for key "8" and kUp for key "ArrowUp". When the key is "Unidentified", the code
    // alone has to settle it, as for Numpad5. The decimal key gives whichever of "." and "," the
    // key holds.
    const KeyCase cases[] = {
        {"8", "Numpad8", "8"},
        {"ArrowUp", "Numpad8", keys::kUp},
        {"2", "Numpad2", "2"},
        {"ArrowDown", "Numpad2", keys::kDown},
        {"4", "Numpad4", "4"},
        {"ArrowLeft", "Numpad4", keys::kLeft},
        {"6", "Numpad6", "6"},
        {"ArrowRight", "Numpad6", keys::kRight},
        {"7", "Numpad7", "7"},
        {"Home", "Numpad7", keys::kHome},
        {"9", "Numpad9", "9"},
        {"PageUp", "Numpad9", keys::kPageUp},
        {"1", "Numpad1", "1"},
        {"End", "Numpad1", keys::kEnd},
        {"3", "Numpad3", "3"},
        {"PageDown", "Numpad3", keys::kPageDown},
        {"5", "Numpad5", "5"},
        {"Clear", "Numpad5", keys::kKeypadCentre},
        {"0", "Numpad0", "0"},
        {"Insert", "Numpad0", keys::kInsert},
        {".", "NumpadDecimal", "."},
        {",", "NumpadDecimal", ","},
        {"Delete", "NumpadDecimal", keys::kDelete},
        // Some browsers name no key for the keypad with NumLock off.
        {"Unidentified", "Numpad5", keys::kKeypadCentre},
        // The keys that do not follow NumLock give their character.
        {"+", "NumpadAdd", "+"},
        {"/", "NumpadDivide", "/"},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyTextFor(c.key, c.code), c.text) << c.key << " " << c.code;
    }
}

TEST(KeyTranslationTest, KeysTheDesktopGivesNothingForGiveNothing) {
    // "Unidentified" gives nothing here because its code is empty and offers no second hint. A
    // text of several bytes counts only if it is one character of the code page: the euro sign is
    // valid UTF-8 but has no place there, C3 alone lacks its second byte, 28 cannot continue a
    // character, and FF does not occur in UTF-8.
    const KeyCase cases[] = {
        {"Shift", "ShiftLeft", std::nullopt},
        {"Control", "ControlLeft", std::nullopt},
        {"CapsLock", "CapsLock", std::nullopt},
        {"Dead", "BracketLeft", std::nullopt},
        {"Unidentified", "", std::nullopt},
        {"", "", std::nullopt},
        // The euro sign and an emoji are not in the code page.
        {"\xE2\x82\xAC", "KeyE", std::nullopt},
        {"\xF0\x9F\x99\x82", "", std::nullopt},
        // Two characters, and bytes that are no UTF-8.
        {"ab", "KeyA", std::nullopt},
        {"\xC3", "KeyA", std::nullopt},
        {"\xC3\x28", "KeyA", std::nullopt},
        {"\xFF", "KeyA", std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyTextFor(c.key, c.code), c.text) << c.key << " " << c.code;
    }
}

}  // namespace
}  // namespace skarmo::platform
