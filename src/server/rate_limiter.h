#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Submissions a client may make in a minute, counted by a salted digest of its address (the
// salt made at start and kept nowhere), the one state a server keeps of its own.
namespace skarmo::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // `perMinute` 0 lifts the limit.
    explicit RateLimiter(std::int64_t perMinute);
    // 0 when the client may go on, else the seconds until it may.
    std::int64_t admit(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Window {
        Clock::time_point start;
        std::int64_t count = 0;
    };
    std::int64_t perMinute_;
    std::string salt_;
    std::mutex mutex_;
    std::map<std::string, Window> windows_;
};

}  // namespace skarmo::server
