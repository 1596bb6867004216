#pragma once

#include <optional>

namespace skarmo::platform {

// The Unicode code point that code-page-437 character `code` shows.
char32_t cp437ToUnicode(unsigned char code);
// The code-page-437 character for a code point, if the code page has one.
std::optional<unsigned char> unicodeToCp437(char32_t codePoint);

}  // namespace skarmo::platform
