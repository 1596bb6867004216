#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// The turns a contest game may take a second: a bucket of 20 a game, filled again at 20 a
// second, so that a client at 20 turns a second is never refused and one above it soon is.
// Kept in the process alone, like the rate limit.
namespace skarmo::server {

class TurnLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kTurnsPerSecond = 20;

    // `bound` false lifts the limit.
    explicit TurnLimiter(bool bound) : bound_(bound) {}
    // Whether the game may take a turn now.
    bool admit(const std::string& game, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double turns = kTurnsPerSecond;
        Clock::time_point filled;
    };
    bool bound_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
    Clock::time_point swept_;
};

}  // namespace skarmo::server
