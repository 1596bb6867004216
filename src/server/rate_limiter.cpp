#include "server/rate_limiter.h"

#include "server/secrets.h"

namespace skarmo::server {
namespace {

constexpr auto kWindow = std::chrono::minutes(1);

}  // namespace

RateLimiter::RateLimiter(std::int64_t perMinute) : perMinute_(perMinute), salt_(newSecret()) {}

std::int64_t RateLimiter::admit(const std::string& address, Clock::time_point now) {
    if (perMinute_ == 0) {
        return 0;
    }
    const std::string client = sha256Hex(salt_ + address);
    const std::lock_guard lock(mutex_);
    // Windows that have ended are forgotten, so that the map holds only this minute's clients.
    std::erase_if(windows_, [&](const auto& each) { return now - each.second.start >= kWindow; });
    Window& window = windows_.try_emplace(client, Window{now, 0}).first->second;
    if (window.count >= perMinute_) {
        const auto left = kWindow - (now - window.start);
        return std::chrono::ceil<std::chrono::seconds>(left).count();
    }
    ++window.count;
    return 0;
}

}  // namespace skarmo::server
