#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace skarmo::server {

// One SQLite file in WAL mode with synchronous=FULL, so that a commit survives a power loss;
// one connection, used by one thread at a time.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::vector<Row> run(std::string_view sql,
                         const std::vector<std::optional<std::string>>& parameters) override;
    void transaction(const std::function<void()>& work) override;
    std::unique_ptr<Database> reopen() const override;

private:
    std::string path_;
    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    // Each statement prepared once, by its text.
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

}  // namespace skarmo::server
