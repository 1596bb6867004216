#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "server/database.h"

struct pg_conn;
struct pg_result;

namespace skarmo::server {

// One connection to a PostgreSQL server through libpq, opened again when it was lost; a commit
// returns once PostgreSQL has made it durable. Each statement is prepared once a connection, and
// a run of statements goes in one pipeline: one round trip for them all.
class PostgresDatabase : public Database {
public:
    // A libpq connection string or URI; "postgresql://" alone takes the PG* variables.
    explicit PostgresDatabase(std::string address);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    Dialect dialect() const override { return Dialect::Postgres; }
    std::vector<Row> run(std::string_view sql,
                         const std::vector<std::optional<std::string>>& parameters) override;
    std::vector<std::vector<Row>> runAll(const std::vector<Statement>& statements) override;
    void transaction(const std::function<void()>& work) override;
    std::unique_ptr<Database> reopen() const override;

private:
    void connect();
    void connectUnlessInTransaction();
    // The statement's name on this connection, prepared at its first use.
    const std::string& prepared(std::string_view sql);
    [[noreturn]] void fail(const pg_result* result);

    std::recursive_mutex mutex_;
    std::string address_;
    pg_conn* connection_ = nullptr;
    bool inTransaction_ = false;
    std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace skarmo::server
