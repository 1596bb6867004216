#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/database.h"

// Group commit: writes from many threads in as few durable transactions as the disk allows. A
// writer thread takes every write waiting, runs them in turn in one transaction, and tells each
// only once that transaction is committed, so that a commit's wait for the disk is shared by all
// that came during the last.
namespace skarmo::server {

class CommitQueue {
public:
    // One write: statements that decide nothing between them, so that a whole transaction's go
    // in one run. A write is run once more, alone, when another in its transaction failed.
    using Write = std::vector<Statement>;
    // Told from the writer's thread once the write is durable, with the rows of each of its
    // statements, or with why it failed.
    using Done =
        std::function<void(const std::exception_ptr& failure, std::vector<std::vector<Row>> rows)>;

    explicit CommitQueue(std::unique_ptr<Database> database);
    // Commits what is waiting, then ends the writer.
    ~CommitQueue();
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    void push(Write write, Done done);
    // Waits until every write pushed is told.
    void drain();

private:
    struct Waiting {
        Write write;
        Done done;
    };
    void writeAll();
    void commit(std::vector<Waiting>& batch);

    std::unique_ptr<Database> database_;
    std::mutex mutex_;
    std::condition_variable pushed_;
    std::condition_variable idle_;
    std::vector<Waiting> waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread writer_;
};

}  // namespace skarmo::server
