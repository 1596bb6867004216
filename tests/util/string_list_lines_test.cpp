// The string list read from and saved to lines its caller adapts, as the high-score table's
// turn is.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/string_lists.h"
#include "util/lines.h"
#include "util/string_list.h"
#include "util/truth.h"

namespace skarmo::util {
namespace {

using testing::itemsOf;
using testing::listOf;
using Lines = std::vector<std::string>;

// Hands on its lines, and fails once it has handed on `failAfter` of them, when that is not
// negative.
class ScriptedSource : public LineSource {
public:
    explicit ScriptedSource(Lines lines, int failAfter = -1)
        : lines_(std::move(lines)), failAfter_(failAfter) {}

    bool readLines(const std::function<bool(std::string_view line)>& each) override {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (failAfter_ >= 0 && i == static_cast<std::size_t>(failAfter_)) {
                return false;
            }
            if (!each(lines_[i])) {
                return false;
            }
        }
        return true;
    }

private:
    Lines lines_;
    int failAfter_;
};

// Keeps what it is handed, asking for each line as many times as it is told; refuses to keep
// them when told to.
class RecordingSink : public LineSink {
public:
    explicit RecordingSink(bool keeps = true, int asks = 1) : keeps_(keeps), asks_(asks) {}

    bool writeLines(std::size_t count,
                    const std::function<std::string_view(std::size_t)>& line) override {
        ++calls;
        for (int pass = 0; pass < asks_; ++pass) {
            kept.clear();
            for (std::size_t i = 0; i < count; ++i) {
                kept.emplace_back(line(i));
            }
        }
        return keeps_;
    }

    int calls = 0;
    Lines kept;

private:
    bool keeps_;
    int asks_;
};

TEST(StringListLinesTest, LoadTakesTheNonEmptyLinesOrLeavesAnEmptyList) {
    struct Case {
        const char* name;
        Lines lines;
        int failAfter;
        int result;
        Lines items;
    };
    const Case cases[] = {
        {"every line", {"b", "a", "c"}, -1, kTrue, {"b", "a", "c"}},
        {"empty lines skipped", {"", "x", "", "", "y", ""}, -1, kTrue, {"x", "y"}},
        {"no lines", {}, -1, kTrue, {}},
        {"only empty lines", {"", ""}, -1, kTrue, {}},
        {"a source that fails after its first line", {"x", "y"}, 1, kFalse, {}},
        {"a source that fails at once", {"x"}, 0, kFalse, {}},
    };
    for (const Case& c : cases) {
        StringList list = listOf({"old", "items"});
        list.setAscending(kFalse);
        list.sort();
        ScriptedSource source(c.lines, c.failAfter);
        EXPECT_EQ(list.load(source), c.result) << c.name;
        EXPECT_EQ(itemsOf(list), c.items) << c.name;
        EXPECT_EQ(list.isSorted(), kFalse) << c.name;
        EXPECT_EQ(list.isAscending(), kFalse) << c.name << ": the flags stay";
    }
}

TEST(StringListLinesTest, SaveHandsEveryItemOnInOrderAndTellsWhetherTheSinkKeptThem) {
    struct Case {
        const char* name;
        Lines items;
        bool keeps;
        int asks;
        int result;
        int calls;
    };
    const Case cases[] = {
        {"kept", {"b", "", "a"}, true, 1, kTrue, 1},
        {"each line asked for twice", {"b", "a"}, true, 2, kTrue, 1},
        {"refused", {"b", "a"}, false, 1, kFalse, 1},
        {"an empty list hands on nothing", {}, true, 1, kFalse, 0},
    };
    for (const Case& c : cases) {
        const StringList list = listOf(c.items);
        RecordingSink sink(c.keeps, c.asks);
        EXPECT_EQ(list.save(sink), c.result) << c.name;
        EXPECT_EQ(sink.calls, c.calls) << c.name;
        EXPECT_EQ(sink.kept, c.items) << c.name;
    }
}

TEST(StringListLinesTest, WhatIsSavedToASinkLoadsBackWithoutItsEmptyItems) {
    const StringList saved = listOf({"Score: 9", "", "a\rb"});
    RecordingSink sink;
    ASSERT_EQ(saved.save(sink), kTrue);
    StringList loaded;
    ScriptedSource source(sink.kept);
    EXPECT_EQ(loaded.load(source), kTrue);
    EXPECT_EQ(itemsOf(loaded), (Lines{"Score: 9", "a\rb"}));
}

}  // namespace
}  // namespace skarmo::util
