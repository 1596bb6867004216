#include "server/contest_store.h"

#include "server/contest_calendar.h"
#include "server/secrets.h"

namespace skarmo::server {
namespace {

std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

std::int64_t number(const std::optional<std::string>& value) {
    return value ? std::stoll(*value) : 0;
}

// A thrown marker that rolls a start's transaction back.
struct Refused {
    ContestStart outcome;
};

constexpr std::string_view kGameColumns = "game, contest, name, commands, snapshot, outcome";

ContestGame gameOf(const Row& row) {
    return {text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]), text(row[5])};
}

}  // namespace

ContestStore::ContestStore(std::unique_ptr<Database> database, std::unique_ptr<Database> turns)
    : database_(std::move(database)), turns_(std::move(turns)) {
    // In WAL mode a commit of this connection is synced with the next of a connection at
    // synchronous=FULL, or at a checkpoint.
    if (turns_->dialect() == Dialect::Sqlite) {
        turns_->run("PRAGMA synchronous=NORMAL", {});
    }
    database_->run(
        "INSERT INTO contest_secret (id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
        {newSecret()});
    secret_ =
        text(database_->run("SELECT secret FROM contest_secret WHERE id = 1", {}).at(0).at(0));
}

ContestRecord ContestStore::open(const std::string& contest, const std::string& nonce,
                                 const std::string& commitment) {
    database_->run(
        "INSERT INTO contests (id, nonce, commitment, settled, opened) VALUES ($1, $2, $3, 0, $4) "
        "ON CONFLICT (id) DO NOTHING",
        {contest, nonce, commitment, isoTime(secondsNow())});
    return find(contest).value();
}

std::optional<ContestRecord> ContestStore::find(const std::string& contest) {
    const std::vector<Row> rows =
        database_->run("SELECT nonce, commitment, settled FROM contests WHERE id = $1", {contest});
    if (rows.empty()) {
        return std::nullopt;
    }
    return ContestRecord{text(rows[0][0]), text(rows[0][1]), number(rows[0][2]) != 0};
}

ContestStart ContestStore::start(const ContestGame& game, const std::optional<std::string>& token,
                                 const std::optional<std::string>& address) {
    try {
        database_->transaction([&] {
            if (token) {
                const std::string digest = sha256Hex(*token);
                const std::vector<Row> taken = database_->run(
                    "INSERT INTO players (name, token_digest, created) VALUES ($1, $2, $3) "
                    "ON CONFLICT (name) DO NOTHING RETURNING name",
                    {game.name, digest, isoTime(secondsNow())});
                // Taken meanwhile with the same proposed token, the name is the client's.
                if (taken.empty() &&
                    database_
                        ->run("SELECT 1 FROM players WHERE name = $1 AND token_digest = $2",
                              {game.name, digest})
                        .empty()) {
                    throw Refused{ContestStart::NameTaken};
                }
            }
            const std::vector<Row> stored = database_->run(
                "INSERT INTO contest_games (game, contest, name, address, commands, snapshot, "
                "turns, score, level, outcome, started) "
                "VALUES ($1, $2, $3, $4, '', $5, 0, 0, 1, 'playing', $6) "
                "ON CONFLICT DO NOTHING RETURNING game",
                {game.game, game.contest, game.name, address, game.snapshot,
                 isoTime(secondsNow())});
            if (stored.empty()) {
                const std::vector<Row> named =
                    database_->run("SELECT 1 FROM contest_games WHERE contest = $1 AND name = $2",
                                   {game.contest, game.name});
                throw Refused{named.empty() ? ContestStart::AddressHasGame
                                            : ContestStart::NameHasGame};
            }
        });
    } catch (const Refused& refused) {
        return refused.outcome;
    }
    return ContestStart::Started;
}

std::optional<ContestGame> ContestStore::game(const std::string& game) {
    const std::vector<Row> rows = turns_->run(
        "SELECT " + std::string(kGameColumns) + " FROM contest_games WHERE game = $1", {game});
    if (rows.empty()) {
        return std::nullopt;
    }
    return gameOf(rows[0]);
}

std::optional<ContestGame> ContestStore::gameOfName(const std::string& contest,
                                                    const std::string& name) {
    const std::vector<Row> rows =
        turns_->run("SELECT " + std::string(kGameColumns) +
                        " FROM contest_games WHERE contest = $1 AND name = $2",
                    {contest, name});
    if (rows.empty()) {
        return std::nullopt;
    }
    return gameOf(rows[0]);
}

bool ContestStore::play(const std::string& game, std::size_t before, const std::string& commands,
                        const PlayedTurn& turn, const std::optional<std::string>& tape) {
    // On PostgreSQL the statement's own transaction commits without waiting for the disk:
    // set_config(..., true) holds until its end, and so for its commit.
    const std::string_view unsynced =
        turns_->dialect() == Dialect::Postgres
            ? " AND set_config('synchronous_commit', 'off', true) = 'off'"
            : "";
    const std::vector<Row> stored = turns_->run(
        "UPDATE contest_games SET commands = $1, snapshot = $2, turns = $3, "
        "score = $4, level = $5, outcome = $6, tape = $7 "
        "WHERE game = $8 AND turns = $9 AND outcome = 'playing'" +
            std::string(unsynced) + " RETURNING game",
        {commands, turn.snapshot, std::to_string(commands.size()), std::to_string(turn.score),
         std::to_string(turn.level), turn.outcome, tape, game, std::to_string(before)});
    return !stored.empty();
}

std::vector<ContestGame> ContestStore::openGames(const std::string& contest) {
    std::vector<ContestGame> games;
    for (const Row& row : database_->run("SELECT " + std::string(kGameColumns) +
                                             " FROM contest_games WHERE contest = $1 AND "
                                             "outcome = 'playing'",
                                         {contest})) {
        games.push_back(gameOf(row));
    }
    return games;
}

bool ContestStore::settle(const std::string& contest) {
    return !database_
                ->run(
                    "UPDATE contests SET settled = 1 WHERE id = $1 AND NOT EXISTS (SELECT 1 "
                    "FROM contest_games WHERE contest = $1 AND outcome = 'playing') "
                    "RETURNING id",
                    {contest})
                .empty();
}

std::vector<ContestRow> ContestStore::rows(const std::string& contest, std::int64_t limit) {
    std::vector<ContestRow> rows;
    for (const Row& row : database_->run(
             "SELECT name, score, level, turns, outcome FROM contest_games WHERE contest = $1 "
             "ORDER BY score DESC, seq ASC LIMIT CAST($2 AS INTEGER)",
             {contest, std::to_string(limit)})) {
        rows.push_back({static_cast<std::int64_t>(rows.size()) + 1, text(row[0]), number(row[1]),
                        number(row[2]), number(row[3]), text(row[4])});
    }
    return rows;
}

std::int64_t ContestStore::gameCount(const std::string& contest) {
    return number(database_->run("SELECT COUNT(*) FROM contest_games WHERE contest = $1", {contest})
                      .at(0)
                      .at(0));
}

std::vector<std::pair<std::string, std::string>> ContestStore::tapes(const std::string& contest) {
    std::vector<std::pair<std::string, std::string>> tapes;
    for (const Row& row : database_->run(
             "SELECT name, tape FROM contest_games WHERE contest = $1 AND tape IS NOT NULL "
             "ORDER BY score DESC, seq ASC",
             {contest})) {
        tapes.emplace_back(text(row[0]), text(row[1]));
    }
    return tapes;
}

}  // namespace skarmo::server
