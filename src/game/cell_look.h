#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "game/cell_kind.h"
#include "game/sprite.h"
#include "platform/screen_format.h"

namespace skarmo::game {

// How a cell kind is shown: a coloured glyph in ascii mode, a sprite in graphical mode.
struct CellLook {
    char glyph;
    platform::Colour colour;
    const Sprite* sprite;
};

// Nothing for Empty and for codes outside the table. Inline, and a table rather than a jump:
// the board view asks for every occupied cell of every frame, in an order of kinds that no
// jump predicts.
inline std::optional<CellLook> lookOf(CellKind kind) {
    static constexpr std::array<std::optional<CellLook>, 5> kLooks{
        std::nullopt,
        CellLook{'*', 0xFFF0DC82, &spriteDebris},
        CellLook{'<', 0xFF00BFFF, &spriteExit},
        CellLook{'R', 0xFFB31B1B, &spriteRobot},
        CellLook{'@', 0xFFFF7E00, &spritePlayer},
    };
    static_assert(static_cast<std::size_t>(CellKind::Player) == kLooks.size() - 1);
    const auto code = static_cast<std::uint32_t>(kind);
    return code < kLooks.size() ? kLooks[code] : std::nullopt;
}

}  // namespace skarmo::game
