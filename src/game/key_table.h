#pragma once

#include <cstdint>
#include <string_view>

namespace skarmo::game {

enum class KeyAction {
    None,
    EndGame,
    Step,
    Teleport,
};

struct KeyCommand {
    KeyAction action = KeyAction::None;
    // The directions entry of a step.
    std::int32_t direction = 0;
};

// What a polled key text does in the turn loop; compared byte for byte, so with case.
KeyCommand commandForKey(std::string_view key);

}  // namespace skarmo::game
