#pragma once

#include <functional>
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

enum class Dialect { Sqlite, Postgres };

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement; every value is bound as text, a null as SQL's NULL.
    virtual std::vector<Row> run(std::string_view sql,
                                 const std::vector<std::optional<std::string>>& parameters) = 0;
    // Runs `work` in one transaction, committed (durably) before this returns, or rolled back
    // when `work` throws, which it then throws on.
    virtual void transaction(const std::function<void()>& work) = 0;
};

}  // namespace skarmo::server
