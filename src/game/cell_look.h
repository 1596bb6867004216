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

// The colours the board is drawn in: the game's own, or one in which every kind stands at 7:1 or
// more against black, for low vision. The kinds differ by glyph in ascii
// mode and by shape in graphical mode in both.
enum class Palette {
    Game,
    HighContrast,
};

// Nothing for Empty and for codes outside the table. Inline, and a table rather than a jump:
// the board view asks for every occupied cell of every frame, in an order of kinds that no
// jump predicts.
inline std::optional<CellLook> lookOf(CellKind kind, Palette palette) {
    using Looks = std::array<std::optional<CellLook>, 5>;
    static constexpr std::array<Looks, 2> kLooks{{
        {
            std::nullopt,
            CellLook{'*', 0xFFF0DC82, &spriteDebris},
            CellLook{'<', 0xFF00BFFF, &spriteExit},
            CellLook{'R', 0xFFB31B1B, &spriteRobot},
            CellLook{'@', 0xFFFF7E00, &spritePlayer},
        },
        {
            std::nullopt,
            CellLook{'*', 0xFFC8C8C8, &spriteDebrisHighContrast},
            CellLook{'<', 0xFF00FFFF, &spriteExitHighContrast},
            CellLook{'R', 0xFFFF7878, &spriteRobotHighContrast},
            CellLook{'@', 0xFFFFFF00, &spritePlayerHighContrast},
        },
    }};
    static_assert(static_cast<std::size_t>(CellKind::Player) == kLooks[0].size() - 1);
    const auto code = static_cast<std::uint32_t>(kind);
    const Looks& looks = kLooks[palette == Palette::HighContrast ? 1 : 0];
    return code < looks.size() ? looks[code] : std::nullopt;
}

}  // namespace skarmo::game
