#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"

// A game written out as a few lines of text and read back whole, so that it can be kept or sent
// to another process and played on there: the board, the roster, the counters, the player's
// cell, the directions, the generator's seed and draws, the display mode and the palette.
namespace skarmo::game {

std::string writeGame(const Game& game);

// The game of such a text; nothing for a text that is not one, or that names more draws than a
// run makes (kMostDraws), or more robots to move than its roster holds.
std::optional<Game> readGame(std::string_view text);

}  // namespace skarmo::game
