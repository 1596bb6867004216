#pragma once

#include <cstdint>
#include <optional>

#include "game/cell_kind.h"
#include "game/sprite.h"
#include "platform/geometry.h"

namespace skarmo::game {

// How a cell kind is shown: a coloured glyph in ascii mode, a sprite in graphical mode.
struct CellLook {
    char glyph;
    platform::Colour colour;
    const Sprite* sprite;
};

// Nothing for Empty and for codes outside the table. Inline: the board view asks for every
// occupied cell of every frame.
inline std::optional<CellLook> lookOf(CellKind kind) {
    switch (kind) {
        case CellKind::Debris:
            return CellLook{'*', 0xFFF0DC82, &spriteDebris};
        case CellKind::Exit:
            return CellLook{'<', 0xFF00BFFF, &spriteExit};
        case CellKind::Robot:
            return CellLook{'R', 0xFFB31B1B, &spriteRobot};
        case CellKind::Player:
            return CellLook{'@', 0xFFFF7E00, &spritePlayer};
        case CellKind::Empty:
            break;
    }
    return std::nullopt;
}

}  // namespace skarmo::game
