#include "server/postgres_database.h"

#include <libpq-fe.h>

#include <memory>

namespace skarmo::server {
namespace {

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '\n' || c == '\t') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

PostgresDatabase::PostgresDatabase(std::string address) : address_(std::move(address)) {
    connect();
}

PostgresDatabase::~PostgresDatabase() {
    PQfinish(connection_);
}

void PostgresDatabase::connect() {
    PQfinish(connection_);
    // libpq takes an empty string as "every setting from the PG* variables".
    connection_ = PQconnectdb(address_ == "postgresql://" ? "" : address_.c_str());
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string reason = oneLine(PQerrorMessage(connection_));
        PQfinish(connection_);
        connection_ = nullptr;
        throw StoreUnavailable("PostgreSQL: " + reason);
    }
    PQclear(PQexec(connection_, "SET client_min_messages = warning"));
}

std::vector<Row> PostgresDatabase::run(std::string_view sql,
                                       const std::vector<std::optional<std::string>>& parameters) {
    const std::lock_guard lock(mutex_);
    // A connection lost between transactions is opened again; one lost inside a transaction
    // fails it, since its earlier statements went with it.
    if (!inTransaction_ && (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK)) {
        connect();
    }
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    const std::string text(sql);
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(connection_, text.c_str(), static_cast<int>(values.size()), nullptr,
                     values.data(), nullptr, nullptr, 0),
        &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw StoreUnavailable("PostgreSQL: " + oneLine(PQerrorMessage(connection_)));
    }
    std::vector<Row> rows;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        Row row;
        for (int column = 0; column < PQnfields(result.get()); ++column) {
            row.push_back(PQgetisnull(result.get(), i, column) != 0
                              ? std::nullopt
                              : std::optional<std::string>(PQgetvalue(result.get(), i, column)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void PostgresDatabase::transaction(const std::function<void()>& work) {
    const std::lock_guard lock(mutex_);
    run("BEGIN", {});
    inTransaction_ = true;
    try {
        work();
        run("COMMIT", {});
        inTransaction_ = false;
    } catch (...) {
        inTransaction_ = false;
        if (connection_ != nullptr && PQstatus(connection_) == CONNECTION_OK) {
            PQclear(PQexec(connection_, "ROLLBACK"));
        }
        throw;
    }
}

}  // namespace skarmo::server
