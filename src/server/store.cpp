#include "server/store.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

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

// A thrown marker that rolls a submission's transaction back.
struct RolledBack {
    Submitted::Outcome outcome;
};

}  // namespace

Store::Store(std::unique_ptr<Database> database, std::unique_ptr<Database> reads)
    : database_(std::move(database)), reads_(std::move(reads)) {
    migrate();
}

void Store::migrate() {
    const bool postgres = database_->dialect() == Dialect::Postgres;
    database_->transaction([&] {
        if (postgres) {
            database_->run("SELECT pg_advisory_xact_lock(CAST($1 AS BIGINT))",
                           {std::string(kMigrationLock)});
        }
        database_->run(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied TEXT NOT NULL)",
            {});
        const std::vector<Row> done =
            database_->run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
        const std::int64_t current = number(done.at(0).at(0));
        for (const Migration& migration : migrations()) {
            if (migration.version <= current) {
                continue;
            }
            for (const std::string_view sql : postgres ? migration.postgres : migration.sqlite) {
                database_->run(sql, {});
            }
            if (migration.version == 1) {
                for (const std::string_view sql : kFirstIndexes) {
                    database_->run(sql, {});
                }
            }
            database_->run("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)",
                           {std::to_string(migration.version), now()});
        }
    });
}

std::optional<std::string> Store::tokenDigest(const std::string& name) {
    const std::vector<Row> rows =
        database_->run("SELECT token_digest FROM players WHERE name = $1", {name});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

Submitted Store::submit(const std::string& name, bool newName, const ProvedGame& game) {
    Submitted submitted;
    try {
        database_->transaction([&] {
            if (newName) {
                std::string token = newSecret();
                const std::vector<Row> taken = database_->run(
                    "INSERT INTO players (name, token_digest, created) VALUES ($1, $2, $3) "
                    "ON CONFLICT (name) DO NOTHING RETURNING name",
                    {name, sha256Hex(token), now()});
                if (taken.empty()) {
                    throw RolledBack{Submitted::Outcome::NameTaken};
                }
                submitted.token = std::move(token);
            }
            const game::Tape& tape = game.tape;
            const std::vector<Row> stored = database_->run(
                "INSERT INTO games (name, score, level, turns, result, date, game_version, seed, "
                "draws, source, daily, fingerprint, tape, received) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
                "ON CONFLICT (fingerprint) DO NOTHING RETURNING id",
                {name, std::to_string(tape.score), std::to_string(tape.level),
                 std::to_string(tape.commands.size()), std::string(resultName(tape.end)), tape.date,
                 tape.gameVersion, std::to_string(tape.seed), std::to_string(tape.draws),
                 tape.source == game::SeedSource::Daily  ? "daily"
                 : tape.source == game::SeedSource::Seed ? "seed"
                                                         : "clock",
                 game.dailyDate.empty() ? std::nullopt : std::optional(game.dailyDate),
                 game.fingerprint, game.text, now()});
            if (stored.empty()) {
                throw RolledBack{Submitted::Outcome::Duplicate};
            }
            submitted.id = text(stored[0][0]);
            const std::vector<Row> better =
                database_->run(kBetterAmongAll, {std::to_string(tape.score), submitted.id});
            submitted.rank = number(better.at(0).at(0)) + 1;
        });
    } catch (const RolledBack& rolledBack) {
        return {rolledBack.outcome, {}, 0, std::nullopt};
    }
    return submitted;
}

TablePage Store::table(const TableQuery& query) {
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
    if (reads_) {
        page.lag = readLag(*reads_);
    }
    std::vector<Row> rows =
        reads().run("SELECT " + std::string(kRowColumns) + " FROM games WHERE " + where +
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
                reads().run(kBetterAmongAll, {std::to_string(row.score), row.id});
            row.rank = number(better.at(0).at(0)) + 1;
            continue;
        }
        // A day's or a seed's games are few beside all games: counted from the index.
        const std::vector<Row> better =
            reads().run("SELECT COUNT(*) FROM games WHERE " + filter +
                            " AND (score > $2 OR (score = $2 AND id < $3))",
                        {query.key, std::to_string(row.score), row.id});
        row.rank = number(better.at(0).at(0)) + 1;
    }
    return page;
}

std::vector<std::string> Store::tapes(const std::vector<std::string>& ids) {
    std::vector<std::string> texts;
    for (const std::string& id : ids) {
        const std::vector<Row> rows =
            reads().run("SELECT tape FROM games WHERE id = CAST($1 AS BIGINT)", {id});
        texts.push_back(rows.empty() ? std::string() : text(rows[0][0]));
    }
    return texts;
}

std::optional<Store::Game> Store::game(const std::string& id) {
    const std::vector<Row> rows = database_->run(
        "SELECT " + std::string(kRowColumns) + ", tape FROM games WHERE id = CAST($1 AS BIGINT)",
        {id});
    if (rows.empty()) {
        return std::nullopt;
    }
    return Game{gameRow(rows[0]), text(rows[0][8])};
}

Withdrawal Store::withdraw(const std::string& id, const std::string& tokenDigest) {
    Withdrawal outcome = Withdrawal::NoGame;
    database_->transaction([&] {
        const std::vector<Row> owner = database_->run(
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
        database_->run("DELETE FROM games WHERE id = CAST($1 AS BIGINT)", {id});
        outcome = Withdrawal::Done;
    });
    return outcome;
}

void Store::ping() {
    database_->run("SELECT 1", {});
    if (reads_) {
        reads_->run("SELECT 1", {});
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
