#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skarmo::platform {

// The key text a browser's key press gives the game, from the event's `key` (what the key
// means now, in UTF-8) and `code` (which physical key it is): the texts the desktop window
// gives for the same keys. Characters come by `key` as their code-page-437 byte; the keypad's
// digits and decimal point by `code`, a character with NumLock on and the special key of that
// physical key with it off. Nothing for a key that gives the desktop game no key either
// (Shift alone, a dead key, a character the code page lacks). Ctrl, Cmd and the browser's own
// keys are no business of this: the page keeps them from the game.
std::optional<std::string> keyTextFor(std::string_view key, std::string_view code);

}  // namespace skarmo::platform
