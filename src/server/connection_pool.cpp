#include "server/connection_pool.h"

namespace skarmo::server {

ConnectionPool::ConnectionPool(std::unique_ptr<Database> first,
                               std::size_t (*size)(const Database&)) {
    const std::size_t count = size(*first);
    free_.push_back(std::move(first));
    while (free_.size() < count) {
        free_.push_back(free_.front()->reopen());
    }
}

ConnectionPool::Lease::Lease(ConnectionPool& pool) : pool_(pool) {
    std::unique_lock lock(pool_.mutex_);
    pool_.returned_.wait(lock, [&] { return !pool_.free_.empty(); });
    database_ = std::move(pool_.free_.back());
    pool_.free_.pop_back();
}

ConnectionPool::Lease::~Lease() {
    {
        const std::lock_guard lock(pool_.mutex_);
        pool_.free_.push_back(std::move(database_));
    }
    pool_.returned_.notify_one();
}

}  // namespace skarmo::server
