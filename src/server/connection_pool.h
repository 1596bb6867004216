#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/database.h"

// Connections to one database, each lent to one thread at a time, so that reads go side by side.
namespace skarmo::server {

class ConnectionPool {
public:
    // `first` and as many more connections to its database as make `size(*first)`.
    ConnectionPool(std::unique_ptr<Database> first, std::size_t (*size)(const Database&));

    // A free connection, waited for, for as long as the lease lasts.
    class Lease {
    public:
        explicit Lease(ConnectionPool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database* operator->() const { return database_.get(); }
        Database& operator*() const { return *database_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Database> database_;
    };

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Database>> free_;
};

}  // namespace skarmo::server
