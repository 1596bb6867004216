#include "server/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <memory>

namespace skarmo::server {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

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

std::vector<const char*> valuesOf(const std::vector<std::optional<std::string>>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    return values;
}

bool succeeded(const PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::vector<Row> rowsOf(const PGresult* result) {
    std::vector<Row> rows;
    for (int i = 0; i < PQntuples(result); ++i) {
        Row row;
        for (int column = 0; column < PQnfields(result); ++column) {
            row.push_back(PQgetisnull(result, i, column) != 0
                              ? std::nullopt
                              : std::optional<std::string>(PQgetvalue(result, i, column)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PostgresDatabase::PostgresDatabase(std::string address) : address_(std::move(address)) {
    connect();
}

PostgresDatabase::~PostgresDatabase() {
    PQfinish(connection_);
}

std::unique_ptr<Database> PostgresDatabase::reopen() const {
    return std::make_unique<PostgresDatabase>(address_);
}

void PostgresDatabase::connect() {
    PQfinish(connection_);
    prepared_.clear();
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

void PostgresDatabase::connectUnlessInTransaction() {
    // A connection lost between transactions is opened again, also one whose loss is only seen
    // in what the server sent it meanwhile (its last error, then its end, when the server ended
    // it); one lost inside a transaction fails it, since its earlier statements went with it.
    if (inTransaction_) {
        return;
    }
    bool lost = connection_ == nullptr;
    pollfd sent{};
    sent.fd = lost ? -1 : PQsocket(connection_);
    sent.events = POLLIN;
    while (!lost && poll(&sent, 1, 0) > 0) {
        lost = PQconsumeInput(connection_) == 0;
    }
    if (lost || PQstatus(connection_) != CONNECTION_OK) {
        connect();
    }
}

void PostgresDatabase::fail(const PGresult* result) {
    const char* message = result != nullptr ? PQresultErrorMessage(result) : "";
    throw StoreUnavailable("PostgreSQL: " +
                           oneLine(*message != '\0' ? message : PQerrorMessage(connection_)));
}

const std::string& PostgresDatabase::prepared(std::string_view sql) {
    const std::string text(sql);
    if (const auto found = prepared_.find(text); found != prepared_.end()) {
        return found->second;
    }
    std::string name(1, 's');
    name += std::to_string(prepared_.size());
    const Result result(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr), &PQclear);
    if (!succeeded(result.get())) {
        fail(result.get());
    }
    return prepared_.emplace(text, std::move(name)).first->second;
}

std::vector<Row> PostgresDatabase::run(std::string_view sql,
                                       const std::vector<std::optional<std::string>>& parameters) {
    const std::lock_guard lock(mutex_);
    connectUnlessInTransaction();
    const std::vector<const char*> values = valuesOf(parameters);
    const Result result(
        PQexecPrepared(connection_, prepared(sql).c_str(), static_cast<int>(values.size()),
                       values.data(), nullptr, nullptr, 0),
        &PQclear);
    if (!succeeded(result.get())) {
        fail(result.get());
    }
    return rowsOf(result.get());
}

std::vector<std::vector<Row>> PostgresDatabase::runAll(const std::vector<Statement>& statements) {
    const std::lock_guard lock(mutex_);
    connectUnlessInTransaction();
    std::vector<const std::string*> names;
    names.reserve(statements.size());
    for (const Statement& statement : statements) {
        names.push_back(&prepared(statement.sql));
    }
    if (PQenterPipelineMode(connection_) != 1) {
        fail(nullptr);
    }
    bool sent = true;
    for (std::size_t i = 0; i < statements.size() && sent; ++i) {
        const std::vector<const char*> values = valuesOf(statements[i].parameters);
        sent = PQsendQueryPrepared(connection_, names[i]->c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 0) == 1;
    }
    sent = sent && PQpipelineSync(connection_) == 1;
    // Every result is read up to the pipeline's end, a failed one's and those after it too, so
    // that the connection leaves the pipeline whole.
    std::vector<std::vector<Row>> results;
    std::string failure = sent ? "" : oneLine(PQerrorMessage(connection_));
    while (sent && PQstatus(connection_) == CONNECTION_OK) {
        const Result result(PQgetResult(connection_), &PQclear);
        if (result == nullptr) {
            continue;
        }
        if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) {
            break;
        }
        if (succeeded(result.get())) {
            results.push_back(rowsOf(result.get()));
        } else if (failure.empty()) {
            failure = oneLine(PQresultErrorMessage(result.get()));
        }
    }
    if (PQexitPipelineMode(connection_) != 1) {
        if (failure.empty()) {
            failure = oneLine(PQerrorMessage(connection_));
        }
        // A connection left in the pipeline answers nothing more: the next request opens another.
        PQfinish(connection_);
        connection_ = nullptr;
    }
    if (!failure.empty() || results.size() != statements.size()) {
        throw StoreUnavailable("PostgreSQL: " +
                               (failure.empty() ? "the connection was lost" : failure));
    }
    return results;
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
