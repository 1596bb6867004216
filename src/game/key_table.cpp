#include "game/key_table.h"

#include <array>

namespace skarmo::game {
namespace {

struct KeyBinding {
    std::string_view key;
    KeyCommand command;
};

constexpr KeyCommand step(std::int32_t direction) {
    return {KeyAction::Step, direction};
}

// Special keys are byte 255 followed by a letter; the close button arrives as 255 "k".
constexpr std::array kKeyTable = {
    KeyBinding{"\xFFk", {KeyAction::EndGame}},
    KeyBinding{"\x1B", {KeyAction::EndGame}},
    KeyBinding{"\xFFH", step(0)},
    KeyBinding{"8", step(0)},
    KeyBinding{"\xFFP", step(4)},
    KeyBinding{"2", step(4)},
    KeyBinding{"\xFFM", step(2)},
    KeyBinding{"6", step(2)},
    KeyBinding{"\xFFK", step(6)},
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
    return {};
}

}  // namespace skarmo::game
