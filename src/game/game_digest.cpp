#include "game/game_digest.h"

#include <bit>

namespace skarmo::game {
namespace {

// FNV-1a's step, taken a whole value at a time rather than a byte, so that the digest of a
// board costs the verifier a small share of the turns it digests; the same on every platform.
void mix(std::uint32_t& hash, std::int32_t value) {
    hash ^= static_cast<std::uint32_t>(value);
    hash *= 16777619U;
}

}  // namespace

std::uint32_t gameDigest(const Game& game) {
    std::uint32_t hash = 2166136261U;
    // Most cells are empty: which rows of a column are occupied, then what stands in them.
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        std::uint64_t rows = game.board.occupiedRows(x);
        mix(hash, static_cast<std::int32_t>(rows & 0xFFFFFFFFU));
        mix(hash, static_cast<std::int32_t>(rows >> 32U));
        while (rows != 0) {
            const auto y = static_cast<std::int32_t>(std::countr_zero(rows)) + 1;
            mix(hash, static_cast<std::int32_t>(game.board.at(x, y)));
            rows &= rows - 1;
        }
    }
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const Actor& robot = game.roster.at(i);
        mix(hash, static_cast<std::int32_t>(robot.getKind()));
        mix(hash, robot.getX());
        mix(hash, robot.getY());
    }
    mix(hash, game.playerPos.getX());
    mix(hash, game.playerPos.getY());
    mix(hash, game.score);
    mix(hash, game.level);
    return hash;
}

}  // namespace skarmo::game
