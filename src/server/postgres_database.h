#pragma once

#include <mutex>
#include <string>

#include "server/database.h"

struct pg_conn;

namespace skarmo::server {

// One connection to a PostgreSQL server through libpq, opened again when it was lost; a commit
// returns once PostgreSQL has made it durable.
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
    void transaction(const std::function<void()>& work) override;

private:
    void connect();

    std::recursive_mutex mutex_;
    std::string address_;
    pg_conn* connection_ = nullptr;
    bool inTransaction_ = false;
};

}  // namespace skarmo::server
