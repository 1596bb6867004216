#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarmo::app {
namespace {

struct Use {
    std::vector<std::string> arguments;
    Request request;
    std::optional<std::uint64_t> seed;
    bool daily;
    std::vector<std::string> tapes;
    std::string error;
};

TEST(OptionsTest, ReadsEachUseAndAnswersABadOneWithOneLine) {
    const std::vector<Use> uses = {
        {{}, Request::Play, std::nullopt, false, {}, ""},
        {{"--fullscreen", "x"}, Request::Play, std::nullopt, false, {}, ""},
        {{"--seed", "0"}, Request::Play, 0, false, {}, ""},
        {{"--seed", "18446744073709551615"}, Request::Play, 18446744073709551615ULL, false, {}, ""},
        {{"--daily"}, Request::Play, std::nullopt, true, {}, ""},
        {{"--verify", "a.tape", "--seed", "b"},
         Request::Verify,
         std::nullopt,
         false,
         {"a.tape", "--seed", "b"},
         ""},
        {{"--seed", "1", "--help"}, Request::Help, std::nullopt, false, {}, ""},
        {{"--seed", "x", "--version"}, Request::Version, std::nullopt, false, {}, ""},
        {{"--seed"}, Request::Play, std::nullopt, false, {}, "--seed needs a number"},
        {{"--seed", "18446744073709551616"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--seed takes a whole number from 0 to 18446744073709551615, not "
         "\"18446744073709551616\""},
        {{"--seed", "-1"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\""},
        {{"--seed", "12a"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--seed takes a whole number from 0 to 18446744073709551615, not \"12a\""},
        {{"--seed", ""},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--seed takes a whole number from 0 to 18446744073709551615, not \"\""},
        {{"--seed", "1", "--daily"},
         Request::Play,
         1,
         true,
         {},
         "only one of --seed, --daily, --replay and --verify at a time"},
        {{"--seed", "1", "--seed", "2"},
         Request::Play,
         2,
         false,
         {},
         "only one of --seed, --daily, --replay and --verify at a time"},
        {{"--daily", "--verify", "a"},
         Request::Verify,
         std::nullopt,
         true,
         {"a"},
         "only one of --seed, --daily, --replay and --verify at a time"},
        {{"--verify"},
         Request::Verify,
         std::nullopt,
         false,
         {},
         "--verify needs at least one tape"},
    };
    for (const Use& use : uses) {
        std::string line;
        for (const std::string& argument : use.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Options options = parseOptions(use.arguments);
        EXPECT_EQ(options.error, use.error);
        if (!use.error.empty()) {
            continue;
        }
        EXPECT_EQ(options.request, use.request);
        EXPECT_EQ(options.seed, use.seed);
        EXPECT_EQ(options.daily, use.daily);
        EXPECT_EQ(options.tapes, use.tapes);
    }
}

TEST(OptionsTest, SoundsOnlyWhenAskedOrWithSpeech) {
    struct Case {
        std::vector<std::string> arguments;
        bool sound;
    };
    const Case cases[] = {
        {{}, false},
        {{"--sound"}, true},
        {{"--speak"}, true},
        {{"--speak", "--no-sound"}, false},
        {{"--no-sound", "--speak"}, false},
        {{"--sound", "--no-sound"}, false},
        {{"--seed", "5", "--sound"}, true},
        {{"--high-contrast"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseOptions(c.arguments).sound, c.sound) << c.arguments.size();
    }
}

}  // namespace
}  // namespace skarmo::app
