#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/contest_store.h"

// The contest games this server stored last, so that a turn need not read its game back from
// the store: a turn played on one that another server has moved on since is not stored (its
// turns no longer match), and the game is then read again.
namespace skarmo::server {

class ContestGameCache {
public:
    // A game's text is some 5 KB: at most about 50 MB.
    static constexpr std::size_t kMostGames = 10'000;

    std::optional<ContestGame> find(const std::string& game);
    void keep(const ContestGame& game);
    void forget(const std::string& game);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, ContestGame> games_;
};

}  // namespace skarmo::server
