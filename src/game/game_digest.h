#pragma once

#include <cstdint>

#include "game/game.h"

namespace skarmo::game {

// A digest of the game as it stands: the board, the robots, the player, the score and the level.
std::uint32_t gameDigest(const Game& game);

}  // namespace skarmo::game
