#include "server/rate_limiter.h"

#include <gtest/gtest.h>

namespace skarmo::server {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiter, AMinuteHoldsTheRateAndTheWaitCountsDownToItsEnd) {
    RateLimiter limiter(3);
    const RateLimiter::Clock::time_point start{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.admit("10.0.0.1", start + std::chrono::seconds(i)), 0) << i;
    }
    EXPECT_EQ(limiter.admit("10.0.0.1", start + 2s), 58);
    EXPECT_EQ(limiter.admit("10.0.0.1", start + 59500ms), 1);
    // Another address has a minute of its own.
    EXPECT_EQ(limiter.admit("10.0.0.2", start + 30s), 0);
    EXPECT_EQ(limiter.admit("10.0.0.1", start + 60s), 0);
}

TEST(RateLimiter, ZeroLiftsTheLimit) {
    RateLimiter limiter(0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(limiter.admit("127.0.0.1", {}), 0);
    }
}

}  // namespace
}  // namespace skarmo::server
