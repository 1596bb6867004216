/*
 * Sorts three strings by a negated byte comparison, so the descending result shows that the given
 * order decides, not the strings' own.
 */
#include "platform/sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace skarmo::platform {
namespace {

TEST(SortTest, SortsByTheCallersOrder) {
    std::vector<std::string> items = {"b", "c", "a"};
    sortBy<std::string>(
        items, [](const std::string& a, const std::string& b) { return -compareBytes(a, b); });
    EXPECT_EQ(items, (std::vector<std::string>{"c", "b", "a"}));
}

}  // namespace
}  // namespace skarmo::platform
