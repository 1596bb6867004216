#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the store asks of a database: statements with bound parameters, in transactions. SQL is
// written with $1, $2, ... for its parameters, which each database binds in its own way.
namespace skarmo::server {

// The database cannot be reached or failed a statement: nothing is stored, nothing answered as
// stored.
class StoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Row = std::vector<std::optional<std::string>>;
using Parameters = std::vector<std::optional<std::string>>;

struct Statement {
    std::string_view sql;
    Parameters parameters;
};

enum class Dialect { Sqlite, Postgres };

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement, prepared once for each connection; every value is bound as text, a
    // null as SQL's NULL.
    virtual std::vector<Row> run(std::string_view sql,
                                 const std::vector<std::optional<std::string>>& parameters) = 0;
    // Runs the statements in order, each its rows; a database that can sends them all before it
    // reads the first answer.
    virtual std::vector<std::vector<Row>> runAll(const std::vector<Statement>& statements) {
        std::vector<std::vector<Row>> results;
        results.reserve(statements.size());
        for (const Statement& statement : statements) {
            results.push_back(run(statement.sql, statement.parameters));
        }
        return results;
    }
    // Runs `work` in one transaction, committed (durably) before this returns, or rolled back
    // when `work` throws, which it then throws on.
    virtual void transaction(const std::function<void()>& work) = 0;
    // Another connection to the same database.
    virtual std::unique_ptr<Database> reopen() const = 0;
};

}  // namespace skarmo::server
