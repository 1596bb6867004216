#pragma once

#include <array>
#include <string_view>

// The key texts pollKey() hands out. A character key is its one code-page-437 byte; a key
// without a character is byte 255 (octal 377, which no letter after it can extend) followed by
// its PC scan code.
namespace skarmo::platform::keys {

inline constexpr char kEscape[] = "\x1B";
inline constexpr char kEnter[] = "\r";
inline constexpr char kBackspace[] = "\b";
inline constexpr char kTab[] = "\t";

inline constexpr char kUp[] = "\377H";
inline constexpr char kDown[] = "\377P";
inline constexpr char kLeft[] = "\377K";
inline constexpr char kRight[] = "\377M";
inline constexpr char kHome[] = "\377G";
inline constexpr char kEnd[] = "\377O";
inline constexpr char kPageUp[] = "\377I";
inline constexpr char kPageDown[] = "\377Q";
inline constexpr char kInsert[] = "\377R";
inline constexpr char kDelete[] = "\377S";
// The keypad's 5 with NumLock off.
inline constexpr char kKeypadCentre[] = "\377L";
// F1 to F10 are scan codes 0x3B to 0x44, in a row; F11 is the window's own.
inline constexpr std::array<std::string_view, 10> kFunction = {
    "\377;", "\377<", "\377=", "\377>", "\377?", "\377@", "\377A", "\377B", "\377C", "\377D",
};
inline constexpr char kF12[] = "\377\206";
// The window's close button, or a request of the system to quit.
inline constexpr char kClose[] = "\377k";

}  // namespace skarmo::platform::keys
