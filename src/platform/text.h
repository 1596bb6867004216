#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skarmo::platform {

// Decimal with no leading blank and a minus sign for negatives.
std::string toDecimal(long long value);
// Upper-cases the bytes a..z; every other byte stays.
std::string upperCase(std::string_view text);
// Byte-wise comparison as unsigned values; a text that begins another sorts first.
// Negative, zero or positive as a is less than, equal to or greater than b.
int compareBytes(std::string_view a, std::string_view b);
// Right-justifies into exactly `width` bytes: blanks in front of a shorter text, a longer one
// cut to its first `width` bytes.
std::string rightJustify(std::string_view text, int width);
// The text as a terminal or a page may show it, whatever a file put in it: each control
// character (C0, DEL, and C1 as UTF-8 writes it) and each byte that is no part of valid UTF-8
// as \xHH in lower case; every other character stays.
std::string escapeControls(std::string_view text);

// The bytes in base64url (A-Z, a-z, 0-9, "-" and "_") without padding, which an address holds
// as it is.
std::string toBase64Url(std::string_view bytes);
// The bytes of such a text, the bits of a last incomplete byte dropped; nothing for a text with
// any other character.
std::optional<std::string> fromBase64Url(std::string_view text);

}  // namespace skarmo::platform
