#pragma once

#include <cstdint>

#include "game/cell_kind.h"
#include "game/grid_point.h"

namespace skarmo::game {

// One robot of the roster: its kind is Robot while it is live and Debris once it is wrecked.
class Actor {
public:
    CellKind getKind() const { return kind_; }
    void setKind(CellKind kind) { kind_ = kind; }
    std::int32_t getX() const { return position_.getX(); }
    std::int32_t getY() const { return position_.getY(); }
    void moveTo(const GridPoint& cell) { position_ = cell; }

    bool operator==(const Actor&) const = default;

private:
    CellKind kind_ = CellKind::Empty;
    GridPoint position_{1, 1};
};

}  // namespace skarmo::game
