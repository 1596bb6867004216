#include "server/commit_queue.h"

#include <algorithm>
#include <iterator>

namespace skarmo::server {
namespace {

// A transaction's writes at most, so that one commit never holds the table for long.
constexpr std::size_t kLargestBatch = 256;

}  // namespace

CommitQueue::CommitQueue(std::unique_ptr<Database> database)
    : database_(std::move(database)), writer_([this] { writeAll(); }) {}

CommitQueue::~CommitQueue() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    pushed_.notify_one();
    writer_.join();
}

void CommitQueue::push(Write write, Done done) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(write), std::move(done)});
    }
    pushed_.notify_one();
}

void CommitQueue::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

void CommitQueue::writeAll() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writing_ = false;
        idle_.notify_all();
        pushed_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;
        }
        const auto end = waiting_.begin() +
                         static_cast<std::ptrdiff_t>(std::min(waiting_.size(), kLargestBatch));
        std::vector<Waiting> batch(std::make_move_iterator(waiting_.begin()),
                                   std::make_move_iterator(end));
        waiting_.erase(waiting_.begin(), end);
        writing_ = true;
        lock.unlock();
        commit(batch);
        lock.lock();
    }
}

void CommitQueue::commit(std::vector<Waiting>& batch) {
    // Moved, not copied, into one run (a tape each), and back when each must run alone.
    std::vector<Statement> all;
    for (Waiting& each : batch) {
        all.insert(all.end(), std::make_move_iterator(each.write.begin()),
                   std::make_move_iterator(each.write.end()));
    }
    std::vector<std::vector<Row>> rows;
    try {
        database_->transaction([&] { rows = database_->runAll(all); });
    } catch (...) {
        if (batch.size() == 1) {
            batch.front().done(std::current_exception(), {});
            return;
        }
        // One write's failure fails no other: each alone in a transaction of its own.
        auto next = all.begin();
        for (Waiting& each : batch) {
            const auto end = next + static_cast<std::ptrdiff_t>(each.write.size());
            std::move(next, end, each.write.begin());
            next = end;
            std::vector<std::vector<Row>> own;
            try {
                database_->transaction([&] { own = database_->runAll(each.write); });
            } catch (...) {
                each.done(std::current_exception(), {});
                continue;
            }
            each.done(nullptr, std::move(own));
        }
        return;
    }
    auto next = std::make_move_iterator(rows.begin());
    for (Waiting& each : batch) {
        const auto end = next + static_cast<std::ptrdiff_t>(each.write.size());
        each.done(nullptr, std::vector<std::vector<Row>>(next, end));
        next = end;
    }
}

}  // namespace skarmo::server
