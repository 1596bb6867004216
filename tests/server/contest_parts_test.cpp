#include <gtest/gtest.h>

#include "server/contest_calendar.h"
#include "server/contest_seed.h"
#include "server/turn_limiter.h"

namespace skarmo::server {
namespace {

constexpr std::int64_t kMidnight = 1799020800;  // 2027-01-04T00:00:00Z

TEST(ContestCalendar, ContestsAreAlignedToTheEpochAndNamedByTheirStart) {
    const ContestCalendar days(86400, 600);
    const ContestTimes day = days.at(kMidnight + 86399);
    EXPECT_EQ(day.id, "2027-01-04");
    EXPECT_EQ(day.opens, kMidnight);
    EXPECT_EQ(day.closes, kMidnight + 86400);
    EXPECT_EQ(day.reveals, kMidnight + 87000);
    EXPECT_EQ(days.at(kMidnight + 86400).id, "2027-01-05");

    const ContestCalendar half(1800, 180);
    EXPECT_EQ(half.at(kMidnight + 77400 + 1799).id, "20270104T213000Z");
    for (const char* id : {"2027-01-04", "20270104T213000Z"}) {
        const ContestCalendar& calendar = id[4] == '-' ? days : half;
        const std::optional<ContestTimes> named = calendar.named(id);
        ASSERT_TRUE(named.has_value()) << id;
        EXPECT_EQ(named->id, id);
    }
    // Only a contest's own start, in its one spelling, names it.
    for (const char* id : {"20270104T213100Z", "20270104T2130Z", "2027-01-04T21:30:00Z",
                           "2027-01-04", "20270104T213000Zx", "", "current"}) {
        EXPECT_FALSE(half.named(id).has_value()) << id;
    }
    for (const char* id : {"2027-1-4", "2027-01-04x", "2027-02-30", "20270104T000000Z"}) {
        EXPECT_FALSE(days.named(id).has_value()) << id;
    }
}

TEST(ContestSeed, TheSeedIsTheHmacsFirstEightBytesAndTheCommitmentHashesTheNonceThenTheSeed) {
    // Python: int.from_bytes(hmac.new(b"key", b"2027-01-04", "sha256").digest()[:8], "big")
    EXPECT_EQ(contestSeed("key", "2027-01-04"), 13696383420574316838ULL);
    EXPECT_NE(contestSeed("key", "2027-01-05"), contestSeed("key", "2027-01-04"));
    // printf %s ab12 | sha256sum
    EXPECT_EQ(commitmentOf("ab", 12),
              "59d937723564937cd1441370c7c7cd9f669f93253dcfab8c50affad3b18d645e");
    EXPECT_EQ(addressDigest("key", "2027-01-04", "127.0.0.1").size(), 64U);
    EXPECT_NE(addressDigest("key", "2027-01-04", "127.0.0.1"),
              addressDigest("key", "2027-01-05", "127.0.0.1"));
}

TEST(TurnLimiter, TwentyTurnsASecondAndNoMore) {
    TurnLimiter limiter(true);
    const TurnLimiter::Clock::time_point start{};
    for (int turn = 0; turn < 20; ++turn) {
        EXPECT_TRUE(limiter.admit("a", start)) << turn;
    }
    EXPECT_FALSE(limiter.admit("a", start));
    EXPECT_TRUE(limiter.admit("b", start));
    // A twentieth of a second gives one turn more.
    EXPECT_TRUE(limiter.admit("a", start + std::chrono::milliseconds(50)));
    EXPECT_FALSE(limiter.admit("a", start + std::chrono::milliseconds(50)));
    // Steady at 20 a second, a game is never refused.
    for (int turn = 1; turn <= 100; ++turn) {
        EXPECT_TRUE(limiter.admit("c", start + std::chrono::milliseconds(50 * turn))) << turn;
    }
    TurnLimiter lifted(false);
    for (int turn = 0; turn < 100; ++turn) {
        EXPECT_TRUE(lifted.admit("a", start));
    }
}

}  // namespace
}  // namespace skarmo::server
