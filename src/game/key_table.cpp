#include "game/key_table.h"

#include <array>

#include "platform/key_texts.h"

namespace skarmo::game {
namespace {

struct KeyBinding {
    std::string_view key;
    KeyCommand command;
};

constexpr KeyCommand step(std::int32_t direction) {
    return {KeyAction::Step, direction};
}

// Its type spelled out: deduced, GCC 12 lays the table in writable data.
constexpr std::array<KeyBinding, 16> kKeyTable = {
    KeyBinding{platform::keys::kClose, {KeyAction::EndGame}},
    KeyBinding{platform::keys::kEscape, {KeyAction::EndGame}},
    KeyBinding{platform::keys::kUp, step(0)},
    KeyBinding{"8", step(0)},
    KeyBinding{platform::keys::kDown, step(4)},
    KeyBinding{"2", step(4)},
    KeyBinding{platform::keys::kRight, step(2)},
    KeyBinding{"6", step(2)},
    KeyBinding{platform::keys::kLeft, step(6)},
    KeyBinding{"4", step(6)},
    KeyBinding{"7", step(7)},
    KeyBinding{"9", step(1)},
    KeyBinding{"1", step(5)},
    KeyBinding{"3", step(3)},
    KeyBinding{"t", {KeyAction::Teleport}},
    KeyBinding{"T", {KeyAction::Teleport}},
};

}  // namespace

KeyCommand commandForKey(std::string_view key) {
    for (const KeyBinding& binding : kKeyTable) {
        if (binding.key == key) {
            return binding.command;
        }
    }
    // The defaults, action None and direction 0, also answer the empty text.
    return {};
}

}  // namespace skarmo::game
