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

// Nothing for Empty and for codes outside the table.
std::optional<CellLook> lookOf(CellKind kind);

}  // namespace skarmo::game
