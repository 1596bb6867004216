#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/contest_play.h"
#include "server/database.h"

// The contests in the store, on a connection of their own: the secret their seeds come from,
// each contest's nonce and commitment, and each game's commands with a snapshot beside them, so
// that any server of the store can go on with any game.
namespace skarmo::server {

struct ContestRecord {
    std::string nonce;
    std::string commitment;
    // Every game closed once its grace ended.
    bool settled = false;
};

struct ContestGame {
    // The game's key, which only its player is told.
    std::string game;
    std::string contest;
    std::string name;
    std::string commands;
    std::string snapshot;
    // "playing", "defeat", "victory" or "given up".
    std::string outcome;
};

struct ContestRow {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t level = 0;
    std::int64_t turns = 0;
    std::string outcome;
};

enum class ContestStart { Started, NameTaken, NameHasGame, AddressHasGame };

class ContestStore {
public:
    // Takes the secret of the store, which the first server to open it makes. `turns` is a
    // second connection to the same store, for the games' turns alone: each is committed
    // before it is answered, without waiting for the disk (a power loss, but no crash of the
    // server, may lose the last turns, which a deterministic game plays again the same way).
    ContestStore(std::unique_ptr<Database> database, std::unique_ptr<Database> turns);

    const std::string& secret() const { return secret_; }
    // The contest's record, made with this nonce and commitment unless another server made it.
    ContestRecord open(const std::string& contest, const std::string& nonce,
                       const std::string& commitment);
    std::optional<ContestRecord> find(const std::string& contest);
    // Stores a new game, and with `token` takes its free name under that token (or finds it
    // taken under that token already), in one transaction; `address` none where addresses are
    // not bound.
    ContestStart start(const ContestGame& game, const std::optional<std::string>& token,
                       const std::optional<std::string>& address);
    std::optional<ContestGame> game(const std::string& game);
    // The game that `name` began in `contest`, if any.
    std::optional<ContestGame> gameOfName(const std::string& contest, const std::string& name);
    // Stores the game's next turn unless another was stored since its `before` commands; with
    // its tape when it ended.
    bool play(const std::string& game, std::size_t before, const std::string& commands,
              const PlayedTurn& turn, const std::optional<std::string>& tape);
    std::vector<ContestGame> openGames(const std::string& contest);
    // Marks the contest settled unless a game of it is still open.
    bool settle(const std::string& contest);
    // The best `limit` games, a higher score first, at equal scores the one begun first.
    std::vector<ContestRow> rows(const std::string& contest, std::int64_t limit);
    std::int64_t gameCount(const std::string& contest);
    // Each name and its game's tape, of every finished game.
    std::vector<std::pair<std::string, std::string>> tapes(const std::string& contest);

private:
    std::unique_ptr<Database> database_;
    std::unique_ptr<Database> turns_;
    std::string secret_;
};

}  // namespace skarmo::server
