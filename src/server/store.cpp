#include "server/store.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "server/cores.h"
#include "server/postgres_database.h"
#include "server/secrets.h"
#include "server/sqlite_database.h"

namespace skarmo::server {
namespace {

// Each migration once, in order; a version's statements never change once released.
struct Migration {
    int version;
    std::vector<std::string_view> sqlite;
    std::vector<std::string_view> postgres;
};

constexpr std::string_view kContestSecret =
    "CREATE TABLE contest_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret TEXT NOT NULL)";
constexpr std::string_view kContests =
    "CREATE TABLE contests (id TEXT PRIMARY KEY, nonce TEXT NOT NULL, commitment TEXT NOT NULL, "
    "settled INTEGER NOT NULL, opened TEXT NOT NULL)";
// A contest's games in the order they began: the first of equal scores ranks first.
constexpr std::string_view kContestGamesSqlite =
    "CREATE TABLE contest_games (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "game TEXT NOT NULL UNIQUE, contest TEXT NOT NULL REFERENCES contests(id), "
    "name TEXT NOT NULL REFERENCES players(name), address TEXT, commands TEXT NOT NULL, "
    "snapshot TEXT NOT NULL, turns INTEGER NOT NULL, score INTEGER NOT NULL, "
    "level INTEGER NOT NULL, outcome TEXT NOT NULL, tape TEXT, started TEXT NOT NULL, "
    "UNIQUE (contest, name), UNIQUE (contest, address))";
constexpr std::string_view kContestGamesPostgres =
    "CREATE TABLE contest_games (seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "game TEXT NOT NULL UNIQUE, contest TEXT NOT NULL REFERENCES contests(id), "
    "name TEXT NOT NULL REFERENCES players(name), address TEXT, commands TEXT NOT NULL, "
    "snapshot TEXT NOT NULL, turns INTEGER NOT NULL, score INTEGER NOT NULL, "
    "level INTEGER NOT NULL, outcome TEXT NOT NULL, tape TEXT, started TEXT NOT NULL, "
    "UNIQUE (contest, name), UNIQUE (contest, address))";
constexpr std::string_view kContestGamesBest =
    "CREATE INDEX contest_games_best ON contest_games (contest, score DESC, seq)";
constexpr std::string_view kContestGamesOpen =
    "CREATE INDEX contest_games_open ON contest_games (contest, outcome)";

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1,
         {"CREATE TABLE players (name TEXT PRIMARY KEY, token_digest TEXT NOT NULL, "
          "created TEXT NOT NULL)",
          // AUTOINCREMENT: an id withdrawn is never given to another game.
          "CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "name TEXT NOT NULL REFERENCES players(name), score INTEGER NOT NULL, "
          "level INTEGER NOT NULL, turns INTEGER NOT NULL, result TEXT NOT NULL, "
          "date TEXT NOT NULL, game_version TEXT NOT NULL, seed TEXT NOT NULL, "
          "draws INTEGER NOT NULL, source TEXT NOT NULL, daily TEXT, "
          "fingerprint TEXT NOT NULL UNIQUE, tape TEXT NOT NULL, received TEXT NOT NULL)"},
         {"CREATE TABLE players (name TEXT PRIMARY KEY, token_digest TEXT NOT NULL, "
          "created TEXT NOT NULL)",
          "CREATE TABLE games (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
          "name TEXT NOT NULL REFERENCES players(name), score INTEGER NOT NULL, "
          "level INTEGER NOT NULL, turns INTEGER NOT NULL, result TEXT NOT NULL, "
          "date TEXT NOT NULL, game_version TEXT NOT NULL, seed TEXT NOT NULL, "
          "draws BIGINT NOT NULL, source TEXT NOT NULL, daily TEXT, "
          "fingerprint TEXT NOT NULL UNIQUE, tape TEXT NOT NULL, received TEXT NOT NULL)"}},
        // The games of each score, kept by the database itself, so that a rank among all games
        // sums a few thousand counts instead of counting millions of rows.
        {2,
         {"CREATE TABLE score_counts (score INTEGER PRIMARY KEY, games INTEGER NOT NULL)",
          "INSERT INTO score_counts SELECT score, COUNT(*) FROM games GROUP BY score",
          "CREATE TRIGGER games_counted AFTER INSERT ON games BEGIN INSERT INTO score_counts "
          "VALUES (NEW.score, 1) ON CONFLICT (score) DO UPDATE SET games = games + 1; END",
          "CREATE TRIGGER games_uncounted AFTER DELETE ON games BEGIN UPDATE score_counts "
          "SET games = games - 1 WHERE score = OLD.score; END"},
         {"CREATE TABLE score_counts (score INTEGER PRIMARY KEY, games BIGINT NOT NULL)",
          "INSERT INTO score_counts SELECT score, COUNT(*) FROM games GROUP BY score",
          "CREATE FUNCTION count_score() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF TG_OP = 'INSERT' THEN INSERT INTO score_counts VALUES (NEW.score, 1) "
          "ON CONFLICT (score) DO UPDATE SET games = score_counts.games + 1; "
          "ELSE UPDATE score_counts SET games = games - 1 WHERE score = OLD.score; END IF; "
          "RETURN NULL; END $$",
          "CREATE TRIGGER games_counted AFTER INSERT OR DELETE ON games FOR EACH ROW "
          "EXECUTE FUNCTION count_score()"}},
        // The contests: the one secret their seeds come from, each contest's nonce and
        // commitment, and each game's commands with a snapshot of the game after them.
        {3,
         {kContestSecret, kContests, kContestGamesSqlite, kContestGamesBest, kContestGamesOpen},
         {kContestSecret, kContests, kContestGamesPostgres, kContestGamesBest, kContestGamesOpen}},
    };
    return all;
}

// The games before one of `score` and `id` among all games: those of a higher score, from the
// counts, and those of the same score stored earlier, from the index.
constexpr std::string_view kBetterAmongAll =
    "SELECT (SELECT COALESCE(SUM(games), 0) FROM score_counts WHERE score > $1) + "
    "(SELECT COUNT(*) FROM games WHERE score = $1 AND id < $2)";

// Both dialects take these as they are.
constexpr std::array<std::string_view, 4> kFirstIndexes = {
    "CREATE INDEX games_best ON games (score DESC, id)",
    "CREATE INDEX games_daily ON games (daily, score DESC, id)",
    "CREATE INDEX games_seed ON games (seed, score DESC, id)",
    "CREATE INDEX games_name ON games (name, score DESC, id)",
};

// Any number, the same for every server of the project: the lock of its migrations.
constexpr std::string_view kMigrationLock = "7365727665";

std::string now() {
    const std::time_t seconds = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text.data();
}

std::int64_t number(const std::optional<std::string>& value) {
    return value ? std::stoll(*value) : 0;
}

std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

constexpr std::string_view kRowColumns =
    "id, name, score, level, turns, result, date, game_version";

GameRow gameRow(const Row& row) {
    return {text(row[0]),   text(row[1]),   number(row[2]),
            number(row[3]), number(row[4]), text(row[5]),
            text(row[6]),   text(row[7]),   0};
}

// None behind a primary, or a standby streaming that has replayed all it received; else the time
// since the last transaction it replayed, unknown when it has replayed none since it started.
constexpr std::string_view kReadLag =
    "SELECT CASE WHEN NOT pg_is_in_recovery() THEN 0 "
    "WHEN pg_last_wal_receive_lsn() = pg_last_wal_replay_lsn() "
    "AND EXISTS (SELECT 1 FROM pg_stat_wal_receiver) THEN 0 "
    "ELSE EXTRACT(EPOCH FROM clock_timestamp() - pg_last_xact_replay_timestamp()) END";

ReadLag readLag(Database& reads) {
    const std::vector<Row> rows = reads.run(kReadLag, {});
    const std::optional<std::string>& seconds = rows.at(0).at(0);
    return {seconds ? std::optional(std::max(0.0, std::stod(*seconds))) : std::nullopt};
}

// A submission's statements, which decide nothing between them, so that a whole batch goes to
// the database in one run: the game is stored only under a name whose token is the one checked
// (a free name's first game under the token just made or proposed), and a free name taken for a
// game that was not stored is given up again.
constexpr std::string_view kTakeName =
    "INSERT INTO players (name, token_digest, created) VALUES ($1, $2, $3) "
    "ON CONFLICT (name) DO NOTHING RETURNING name";
constexpr std::string_view kStoreGame =
    "INSERT INTO games (name, score, level, turns, result, date, game_version, seed, draws, "
    "source, daily, fingerprint, tape, received) "
    "SELECT $1, CAST($2 AS INTEGER), CAST($3 AS INTEGER), CAST($4 AS INTEGER), CAST($5 AS TEXT), "
    "CAST($6 AS TEXT), CAST($7 AS TEXT), CAST($8 AS TEXT), CAST($9 AS BIGINT), CAST($10 AS TEXT), "
    "CAST($11 AS TEXT), CAST($12 AS TEXT), CAST($13 AS TEXT), CAST($14 AS TEXT) "
    "WHERE EXISTS (SELECT 1 FROM players WHERE name = $1 AND token_digest = $15) "
    "ON CONFLICT (fingerprint) DO NOTHING RETURNING id";
// Each game stored counts its score in a row of score_counts, locked until the commit. Batches
// of two servers at once lock those rows in no common order and deadlock, PostgreSQL ending one
// of them after a second (two servers stored 319 to 444 games a second, one 3,095 to 5,568): one
// lock taken first makes every server's batches take turns.
constexpr std::string_view kTakeTurn = "SELECT pg_advisory_xact_lock(CAST($1 AS BIGINT))";
constexpr std::string_view kCountsLock = "7365727666";
constexpr std::string_view kGiveUpName =
    "DELETE FROM players WHERE name = $1 AND token_digest = $2 "
    "AND NOT EXISTS (SELECT 1 FROM games WHERE name = $1)";
// Whether the free name is held under the token after all: taken in the same run by a game sent
// again with its proposed token, the name is the sender's and the game stored already.
constexpr std::string_view kNameHeld =
    "SELECT 1 FROM players WHERE name = $1 AND token_digest = $2";
// Applies the migrations the database lacks, one server at a time.
std::unique_ptr<Database> migrated(std::unique_ptr<Database> database) {
    const bool postgres = database->dialect() == Dialect::Postgres;
    database->transaction([&] {
        if (postgres) {
            database->run("SELECT pg_advisory_xact_lock(CAST($1 AS BIGINT))",
                          {std::string(kMigrationLock)});
        }
        database->run(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied TEXT NOT NULL)",
            {});
        const std::vector<Row> done =
            database->run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
        const std::int64_t current = number(done.at(0).at(0));
        for (const Migration& migration : migrations()) {
            if (migration.version <= current) {
                continue;
            }
            for (const std::string_view sql : postgres ? migration.postgres : migration.sqlite) {
                database->run(sql, {});
            }
            if (migration.version == 1) {
                for (const std::string_view sql : kFirstIndexes) {
                    database->run(sql, {});
                }
            }
            database->run("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)",
                          {std::to_string(migration.version), now()});
        }
    });
    return database;
}

// The connections that read side by side, one for each thread that answers requests: every
// submission reads its name's token and its rank. On PostgreSQL 9,830 to 11,571 games stored a
// second against 3,322 with one; on SQLite (a file in memory) 15,818 to 19,500 against 6,569 to
// 12,513 with one, on which every thread's rank waited (30,000 bot tapes, 8 cores).
std::size_t readerCount(const Database& /*database*/) {
    return cores();
}

}  // namespace

Store::Store(std::unique_ptr<Database> database, std::unique_ptr<Database> reads)
    : readers_(migrated(std::move(database)), readerCount),
      standby_(reads ? std::make_unique<ConnectionPool>(std::move(reads), readerCount) : nullptr),
      writer_(ConnectionPool::Lease(readers_)->reopen()),
      shared_(ConnectionPool::Lease(readers_)->dialect() == Dialect::Postgres) {}

std::optional<std::string> Store::tokenDigest(const std::string& name) {
    const ConnectionPool::Lease reader(readers_);
    const std::vector<Row> rows =
        reader->run("SELECT token_digest FROM players WHERE name = $1", {name});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

void Store::submit(const std::string& name, const std::optional<std::string>& digest,
                   const std::optional<std::string>& proposed, const ProvedGame& game,
                   SubmitDone done) {
    std::optional<std::string> token;
    std::string tokenDigest;
    CommitQueue::Write write;
    if (shared_) {
        write.push_back({kTakeTurn, {std::string(kCountsLock)}});
    }
    if (digest) {
        tokenDigest = *digest;
    } else {
        token = proposed ? *proposed : newSecret();
        tokenDigest = sha256Hex(*token);
        write.push_back({kTakeName, {name, tokenDigest, now()}});
    }
    const game::Tape& tape = game.tape;
    write.push_back(
        {kStoreGame,
         {name, std::to_string(tape.score), std::to_string(tape.level),
          std::to_string(tape.commands.size()), std::string(resultName(tape.end)), tape.date,
          tape.gameVersion, std::to_string(tape.seed), std::to_string(tape.draws),
          tape.source == game::SeedSource::Daily  ? "daily"
          : tape.source == game::SeedSource::Seed ? "seed"
                                                  : "clock",
          game.dailyDate.empty() ? std::nullopt : std::optional(game.dailyDate), game.fingerprint,
          game.text, now(), tokenDigest}});
    if (token) {
        write.push_back({kGiveUpName, {name, tokenDigest}});
        write.push_back({kNameHeld, {name, tokenDigest}});
    }
    const std::size_t first = shared_ ? 1 : 0;
    writer_.push(std::move(write), [token, first, done = std::move(done)](
                                       const std::exception_ptr& failure,
                                       const std::vector<std::vector<Row>>& rows) {
        if (failure) {
            done(failure, {});
            return;
        }
        const std::vector<Row>& stored = rows[first + (token ? 1 : 0)];
        if (stored.empty()) {
            const bool taken = token && rows[first].empty() && rows[first + 3].empty();
            done(nullptr, {taken ? Submitted::Outcome::NameTaken : Submitted::Outcome::Duplicate,
                           {},
                           std::nullopt});
            return;
        }
        done(nullptr, {Submitted::Outcome::Stored, text(stored[0][0]), token});
    });
}

std::int64_t Store::rank(std::int64_t score, const std::string& id) {
    const ConnectionPool::Lease reader(readers_);
    return number(reader->run(kBetterAmongAll, {std::to_string(score), id}).at(0).at(0)) + 1;
}

void Store::drain() {
    writer_.drain();
}

TablePage Store::table(const TableQuery& query) {
    const ConnectionPool::Lease reader(tableReaders());
    std::string where = "TRUE";
    std::vector<std::optional<std::string>> parameters;
    switch (query.kind) {
        case TableKind::All:
            break;
        case TableKind::Daily:
            where = "daily = $1";
            break;
        case TableKind::Seed:
            where = "seed = $1";
            break;
        case TableKind::Player:
            where = "name = $1";
            break;
    }
    if (query.kind != TableKind::All) {
        parameters.push_back(query.key);
    }
    const std::string filter = where;
    if (query.after) {
        const std::string score = "$" + std::to_string(parameters.size() + 1);
        const std::string id = "$" + std::to_string(parameters.size() + 2);
        where += " AND (score < " + score + " OR (score = " + score + " AND id > " + id + "))";
        parameters.push_back(std::to_string(query.after->score));
        parameters.push_back(std::to_string(query.after->id));
    }
    parameters.push_back(std::to_string(query.limit + 1));
    const std::string limit = "$" + std::to_string(parameters.size());
    TablePage page;
    // Read before the rows, so that the rows are at least as new as it says.
    if (standby_) {
        page.lag = readLag(*reader);
    }
    std::vector<Row> rows =
        reader->run("SELECT " + std::string(kRowColumns) + " FROM games WHERE " + where +
                        " ORDER BY score DESC, id ASC LIMIT CAST(" + limit + " AS INTEGER)",
                    parameters);
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(query.limit); ++i) {
        page.rows.push_back(gameRow(rows[i]));
    }
    if (rows.size() > page.rows.size() && !page.rows.empty()) {
        page.next = TableCursor{page.rows.back().score, std::stoll(page.rows.back().id)};
    }
    // A player's rows rank among all games; the rows of a table among that table's.
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        GameRow& row = page.rows[i];
        if (query.kind != TableKind::Player && i > 0) {
            row.rank = page.rows[i - 1].rank + 1;
            continue;
        }
        // The first row of a table's first page is its best game: nothing to count.
        if (query.kind != TableKind::Player && !query.after) {
            row.rank = 1;
            continue;
        }
        if (query.kind == TableKind::Player || query.kind == TableKind::All) {
            const std::vector<Row> better =
                reader->run(kBetterAmongAll, {std::to_string(row.score), row.id});
            row.rank = number(better.at(0).at(0)) + 1;
            continue;
        }
        // A day's or a seed's games are few beside all games: counted from the index.
        const std::vector<Row> better =
            reader->run("SELECT COUNT(*) FROM games WHERE " + filter +
                            " AND (score > $2 OR (score = $2 AND id < $3))",
                        {query.key, std::to_string(row.score), row.id});
        row.rank = number(better.at(0).at(0)) + 1;
    }
    return page;
}

std::vector<std::string> Store::tapes(const std::vector<std::string>& ids) {
    const ConnectionPool::Lease reader(tableReaders());
    std::vector<std::string> texts;
    for (const std::string& id : ids) {
        const std::vector<Row> rows =
            reader->run("SELECT tape FROM games WHERE id = CAST($1 AS BIGINT)", {id});
        texts.push_back(rows.empty() ? std::string() : text(rows[0][0]));
    }
    return texts;
}

std::optional<Store::Game> Store::game(const std::string& id) {
    const ConnectionPool::Lease reader(readers_);
    const std::vector<Row> rows = reader->run(
        "SELECT " + std::string(kRowColumns) + ", tape FROM games WHERE id = CAST($1 AS BIGINT)",
        {id});
    if (rows.empty()) {
        return std::nullopt;
    }
    return Game{gameRow(rows[0]), text(rows[0][8])};
}

Withdrawal Store::withdraw(const std::string& id, const std::string& tokenDigest) {
    const ConnectionPool::Lease reader(readers_);
    Withdrawal outcome = Withdrawal::NoGame;
    reader->transaction([&] {
        const std::vector<Row> owner = reader->run(
            "SELECT players.token_digest FROM games JOIN players ON players.name = games.name "
            "WHERE games.id = CAST($1 AS BIGINT)",
            {id});
        if (owner.empty()) {
            return;
        }
        if (text(owner[0][0]) != tokenDigest) {
            outcome = Withdrawal::WrongToken;
            return;
        }
        reader->run("DELETE FROM games WHERE id = CAST($1 AS BIGINT)", {id});
        outcome = Withdrawal::Done;
    });
    return outcome;
}

void Store::ping() {
    {
        const ConnectionPool::Lease reader(readers_);
        reader->run("SELECT 1", {});
    }
    if (standby_) {
        const ConnectionPool::Lease reader(*standby_);
        reader->run("SELECT 1", {});
    }
}

std::unique_ptr<Database> openDatabase(const std::string& address) {
    constexpr std::string_view kSqlite = "sqlite:";
    if (address.starts_with(kSqlite)) {
        return std::make_unique<SqliteDatabase>(address.substr(kSqlite.size()));
    }
    return std::make_unique<PostgresDatabase>(address);
}

}  // namespace skarmo::server
