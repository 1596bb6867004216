#include "server/turn_limiter.h"

#include <algorithm>

namespace skarmo::server {

bool TurnLimiter::admit(const std::string& game, Clock::time_point now) {
    if (!bound_) {
        return true;
    }
    const std::lock_guard lock(mutex_);
    // A bucket idle for a second is full again: forgotten, at most once a second, so that the
    // map holds only the games of the last second.
    if (now - swept_ >= std::chrono::seconds(1)) {
        std::erase_if(buckets_, [&](const auto& each) {
            return now - each.second.filled >= std::chrono::seconds(1);
        });
        swept_ = now;
    }
    Bucket& bucket = buckets_.try_emplace(game, Bucket{kTurnsPerSecond, now}).first->second;
    const std::chrono::duration<double> since = now - bucket.filled;
    bucket.turns = std::min(kTurnsPerSecond, bucket.turns + since.count() * kTurnsPerSecond);
    bucket.filled = now;
    if (bucket.turns < 1) {
        return false;
    }
    bucket.turns -= 1;
    return true;
}

}  // namespace skarmo::server
