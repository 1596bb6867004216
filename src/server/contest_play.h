#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A contest game played on the server turn by turn with the game's own rules: kept between
// turns as the game's text (a snapshot beside its commands), and shown to its player only as
// what the player may see.
namespace skarmo::server {

// "playing", "defeat", "victory" or "given up".
struct PlayedTurn {
    std::string snapshot;
    std::string outcome;
    std::int32_t level = 0;
    std::int32_t score = 0;
};

struct ContestCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // "player", "robot", "debris" or "exit".
    std::string_view kind;
};

// What the player may see of a game: nothing of its seed or generator.
struct ContestView {
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::vector<ContestCell> cells;
};

// One of the letters of a tape: the eight steps, t and e.
bool isContestCommand(std::string_view text);

// The game of the seed, its draws 0, on its first level.
PlayedTurn openingTurn(std::uint64_t seed);
// The game of the snapshot after one more command. Throws on a snapshot that is none.
PlayedTurn playTurn(const std::string& snapshot, char command);
ContestView viewOf(const std::string& snapshot);

// The tape of a finished game, replayed from its seed and commands, lines ended by CR LF.
std::string contestTape(std::uint64_t seed, const std::string& commands, const std::string& date);

}  // namespace skarmo::server
