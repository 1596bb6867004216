/*
 * Maps a cell kind to the glyph, colour and sprite that show it. Empty and codes outside the
 * enumeration yield an empty optional, so a caller must test before use.
 */
#include "game/cell_look.h"

namespace skarmo::game {

std::optional<CellLook> lookOf(CellKind kind) {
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
