#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/actor.h"

namespace skarmo::game {

// The robots of the current level in placement order, indexed 1..size().
class Roster {
public:
    // Discards every entry and makes `count` freshly constructed ones.
    void recreate(std::int32_t count) {
        entries_.assign(static_cast<std::size_t>(std::max(count, 0)), Actor{});
    }
    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    // `index` must be in 1..size().
    Actor& at(std::int32_t index) { return entries_[static_cast<std::size_t>(index - 1)]; }
    const Actor& at(std::int32_t index) const {
        return entries_[static_cast<std::size_t>(index - 1)];
    }

    bool operator==(const Roster&) const = default;

private:
    std::vector<Actor> entries_;
};

}  // namespace skarmo::game
