/*
 * Checks that the key queue gives keys back in order of arrival and drops the oldest when full.
 */
#include "platform/key_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace skarmo::platform {
namespace {

TEST(KeyQueueTest, GivesKeysOldestFirst) {
    KeyQueue keys;
    EXPECT_FALSE(keys.take().has_value());
    keys.push("a");
    // The hex escape ends at H, which is no hex digit, so this is one key of two bytes.
    keys.push("\xFFH");
    EXPECT_EQ(keys.take(), "a");
    EXPECT_EQ(keys.take(), "\xFFH");
    EXPECT_FALSE(keys.take().has_value());
    EXPECT_EQ(keys.arrivals(), 2U);
}

TEST(KeyQueueTest, SixteenthKeyDropsTheOldest) {
    KeyQueue keys;
    for (int i = 0; i < 16; ++i) {
        keys.push(std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(keys.size(), KeyQueue::kCapacity);
    // Arrivals count the dropped key too, while the queue holds b to p.
    EXPECT_EQ(keys.arrivals(), 16U);
    EXPECT_EQ(keys.take(), "b");
    std::string last;
    while (auto key = keys.take()) {
        last = *key;
    }
    EXPECT_EQ(last, "p");
}

}  // namespace
}  // namespace skarmo::platform
