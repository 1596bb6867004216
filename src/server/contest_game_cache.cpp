#include "server/contest_game_cache.h"

namespace skarmo::server {

std::optional<ContestGame> ContestGameCache::find(const std::string& game) {
    const std::lock_guard lock(mutex_);
    const auto found = games_.find(game);
    if (found == games_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ContestGameCache::keep(const ContestGame& game) {
    const std::lock_guard lock(mutex_);
    // Full, it starts afresh: the games forgotten are read from the store at their next turn.
    if (games_.size() >= kMostGames && !games_.contains(game.game)) {
        games_.clear();
    }
    games_.insert_or_assign(game.game, game);
}

void ContestGameCache::forget(const std::string& game) {
    const std::lock_guard lock(mutex_);
    games_.erase(game);
}

}  // namespace skarmo::server
