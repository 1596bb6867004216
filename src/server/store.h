#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/commit_queue.h"
#include "server/connection_pool.h"
#include "server/database.h"
#include "server/submission.h"

// The shared table over one database: its migrations, applied at start, and every read and
// write the server makes. It keeps nothing of its own, so that several servers can share one.
namespace skarmo::server {

struct GameRow {
    std::string id;
    std::string name;
    std::int64_t score = 0;
    std::int64_t level = 0;
    std::int64_t turns = 0;
    std::string result;
    std::string date;
    std::string gameVersion;
    std::int64_t rank = 0;
};

enum class TableKind { All, Daily, Seed, Player };

// Where a page starts: after the row of this score and id.
struct TableCursor {
    std::int64_t score = 0;
    std::int64_t id = 0;
};

struct TableQuery {
    TableKind kind = TableKind::All;
    // The day, the seed or the name.
    std::string key;
    std::int64_t limit = 20;
    std::optional<TableCursor> after;
};

// How far a page read from a standby may be behind the primary.
struct ReadLag {
    // At most this many seconds; none when the standby cannot tell.
    std::optional<double> seconds;
};

struct TablePage {
    std::vector<GameRow> rows;
    std::optional<TableCursor> next;
    // Only when the tables are read from a database of their own.
    std::optional<ReadLag> lag;
};

struct Submitted {
    enum class Outcome { Stored, Duplicate, NameTaken };
    Outcome outcome = Outcome::Stored;
    std::string id;
    // The new name's token, in the clear only here.
    std::optional<std::string> token;
};

enum class Withdrawal { Done, NoGame, WrongToken };

class Store {
public:
    // Applies the migrations the database lacks, one server at a time. The tables and their
    // tapes are read from `reads` when given, a hot standby of `database`, which takes the
    // migrations from it; the rest, a name's token and a game by its id among them, from
    // `database` itself, so that a client sees its own writes at once.
    explicit Store(std::unique_ptr<Database> database, std::unique_ptr<Database> reads = nullptr);

    // The digest of the name's token; none while the name is free.
    std::optional<std::string> tokenDigest(const std::string& name);
    // Stores the game under the name whose token has `digest`, or under a free name (no digest)
    // taken with the client's `proposed` token, else a new one, unless another took it meanwhile
    // (a name taken meanwhile with the same token serves as well), and tells `done` from the
    // store's writer once its transaction is committed: what became of the game, or the store's
    // failure.
    using SubmitDone =
        std::function<void(const std::exception_ptr& failure, const Submitted& submitted)>;
    void submit(const std::string& name, const std::optional<std::string>& digest,
                const std::optional<std::string>& proposed, const ProvedGame& game,
                SubmitDone done);
    // The game's rank among all games.
    std::int64_t rank(std::int64_t score, const std::string& id);
    // Waits until every submission made is told.
    void drain();
    TablePage table(const TableQuery& query);
    // The tapes of the games of ids, in their order.
    std::vector<std::string> tapes(const std::vector<std::string>& ids);
    struct Game {
        GameRow row;
        std::string tape;
    };
    std::optional<Game> game(const std::string& id);
    Withdrawal withdraw(const std::string& id, const std::string& tokenDigest);
    // Throws StoreUnavailable when a database does not answer.
    void ping();

private:
    ConnectionPool& tableReaders() { return standby_ ? *standby_ : readers_; }

    // Reads side by side; withdrawals.
    ConnectionPool readers_;
    // The tables and their tapes, when read from a standby of their own.
    std::unique_ptr<ConnectionPool> standby_;
    // Submissions, each answered once durable, committed together.
    CommitQueue writer_;
    // Several servers may write to it at once.
    bool shared_;
};

// The database an address names: "sqlite:PATH" or a postgresql:// URI.
std::unique_ptr<Database> openDatabase(const std::string& address);

}  // namespace skarmo::server
