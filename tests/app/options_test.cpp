#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_setup.h"
#include "app/tape_files.h"
#include "platform/random.h"

namespace skarmo::app {
namespace {

struct Use {
    std::vector<std::string> arguments;
    Request request;
    std::optional<std::uint64_t> seed;
    bool daily;
    std::vector<std::string> tapes;
    std::string error;
    bool highContrast = false;
    bool speak = false;
};

constexpr const char* kNotASeed =
    "--seed takes a whole number from 0 to 18446744073709551615, not ";
constexpr const char* kOneAtATime =
    "only one of --seed, --daily, --replay, --verify, --send and --contest at a time";

TEST(OptionsTest, ReadsEachUseAndAnswersABadOneWithOneLine) {
    const std::string seeHelp = "; skarmo --help lists the options";
    const std::vector<Use> uses = {
        {{}, Request::Play, std::nullopt, false, {}, ""},
        {{"--seed", "0"}, Request::Play, 0, false, {}, ""},
        {{"--seed", "5"}, Request::Play, 5, false, {}, ""},
        {{"--seed=5"}, Request::Play, 5, false, {}, ""},
        {{"--seed", "18446744073709551615"}, Request::Play, 18446744073709551615ULL, false, {}, ""},
        {{"--daily"}, Request::Play, std::nullopt, true, {}, ""},
        {{"--high-contrast", "--speak", "--seed=3"}, Request::Play, 3, false, {}, "", true, true},
        {{"--replay", "a.tape", "--speak"},
         Request::Replay,
         std::nullopt,
         false,
         {"a.tape"},
         "",
         false,
         true},
        {{"--replay=a=b.tape"}, Request::Replay, std::nullopt, false, {"a=b.tape"}, ""},
        {{"--verify", "a.tape", "--seed", "b", "foo"},
         Request::Verify,
         std::nullopt,
         false,
         {"a.tape", "--seed", "b", "foo"},
         ""},
        {{"--verify=a.tape", "b.tape"},
         Request::Verify,
         std::nullopt,
         false,
         {"a.tape", "b.tape"},
         ""},
        {{"--seed", "1", "--help"}, Request::Help, std::nullopt, false, {}, ""},
        {{"-h"}, Request::Help, std::nullopt, false, {}, ""},
        {{"-v", "-h"}, Request::Help, std::nullopt, false, {}, ""},
        {{"--seed", "x", "--version"}, Request::Version, std::nullopt, false, {}, ""},
        // Nothing is ignored: an unknown option, a stray word, a value an option does not take.
        {{"-v"}, Request::Play, std::nullopt, false, {}, "unknown option \"-v\"" + seeHelp},
        {{"--fullscreen", "x"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "unknown option \"--fullscreen\"" + seeHelp},
        {{"foo"}, Request::Play, std::nullopt, false, {}, "unexpected argument \"foo\"" + seeHelp},
        {{"-"}, Request::Play, std::nullopt, false, {}, "unexpected argument \"-\"" + seeHelp},
        {{"--daily", "5"},
         Request::Play,
         std::nullopt,
         true,
         {},
         "unexpected argument \"5\"" + seeHelp},
        {{"--seed", "5", "6"}, Request::Play, 5, false, {}, "unexpected argument \"6\"" + seeHelp},
        {{"--replay", "a.tape", "b.tape"},
         Request::Replay,
         std::nullopt,
         false,
         {"a.tape"},
         "unexpected argument \"b.tape\"" + seeHelp},
        {{"--daily=1"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--daily takes no value, not \"1\"" + seeHelp},
        {{"--speak="},
         Request::Play,
         std::nullopt,
         false,
         {},
         "--speak takes no value, not \"\"" + seeHelp},
        {{"-seed=5"},
         Request::Play,
         std::nullopt,
         false,
         {},
         "unknown option \"-seed=5\"" + seeHelp},
        {{"--seed"}, Request::Play, std::nullopt, false, {}, "--seed needs a number"},
        {{"--replay"}, Request::Play, std::nullopt, false, {}, "--replay needs a tape"},
        {{"--seed", "18446744073709551616"},
         Request::Play,
         std::nullopt,
         false,
         {},
         std::string(kNotASeed) + "\"18446744073709551616\""},
        {{"--seed", "-1"},
         Request::Play,
         std::nullopt,
         false,
         {},
         std::string(kNotASeed) + "\"-1\""},
        {{"--seed", "12a"},
         Request::Play,
         std::nullopt,
         false,
         {},
         std::string(kNotASeed) + "\"12a\""},
        {{"--seed", ""}, Request::Play, std::nullopt, false, {}, std::string(kNotASeed) + "\"\""},
        {{"--seed="}, Request::Play, std::nullopt, false, {}, std::string(kNotASeed) + "\"\""},
        {{"--seed=+5"}, Request::Play, std::nullopt, false, {}, std::string(kNotASeed) + "\"+5\""},
        {{"--seed", "1", "--daily"}, Request::Play, 1, true, {}, kOneAtATime},
        {{"--seed", "1", "--seed=2"}, Request::Play, 2, false, {}, kOneAtATime},
        {{"--daily", "--verify", "a"}, Request::Verify, std::nullopt, true, {"a"}, kOneAtATime},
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
        EXPECT_EQ(options.highContrast, use.highContrast);
        EXPECT_EQ(options.speak, use.speak);
    }
}

// --send takes the server's web address, the tapes named after it and the name of --name; each
// bad use is one line.
TEST(OptionsTest, ReadsSendAndName) {
    struct Case {
        std::vector<std::string> arguments;
        std::string server;
        std::optional<std::string> name;
        std::vector<std::string> tapes;
        std::string error;
    };
    const std::string notWeb = "--send takes the server's http:// or https:// address, not ";
    const Case cases[] = {
        {{"--send", "http://127.0.0.1:8080"}, "http://127.0.0.1:8080", std::nullopt, {}, ""},
        {{"--send=https://table.example/", "a.tape", "--name", "Ann Lee", "b.tape"},
         "https://table.example/",
         "Ann Lee",
         {"a.tape", "b.tape"},
         ""},
        {{"--name=ann", "--send", "http://x"}, "http://x", "ann", {}, ""},
        {{"--send"}, "", std::nullopt, {}, "--send needs the server's address"},
        {{"--send", "http://x", "--name"}, "", std::nullopt, {}, "--name needs a name"},
        {{"--send", "ftp://x"}, "", std::nullopt, {}, notWeb + "\"ftp://x\""},
        {{"--send", "file:///etc/passwd"}, "", std::nullopt, {}, notWeb + "\"file:///etc/passwd\""},
        {{"--send", "HTTP//x"}, "", std::nullopt, {}, notWeb + "\"HTTP//x\""},
        {{"--send", "http://"}, "", std::nullopt, {}, notWeb + "\"http://\""},
        {{"--send", "http://a b"}, "", std::nullopt, {}, notWeb + "\"http://a b\""},
        {{"--send", "http://a\nb"}, "", std::nullopt, {}, notWeb + "\"http://a\nb\""},
        {{"--name", "ann"},
         "",
         std::nullopt,
         {},
         "--name is the name a game is sent or played under, so only with --send or --contest"},
        {{"--send", "http://x", "--seed", "4"}, "", std::nullopt, {}, kOneAtATime},
        {{"--verify", "a", "--send", "http://x"}, "", std::nullopt, {}, ""},
        {{"--send", "http://x", "--speak"},
         "",
         std::nullopt,
         {},
         "--send opens no window and plays no sound, so --high-contrast, --speak, --sound and "
         "--no-sound do not apply"},
        {{"a.tape", "--send", "http://x"},
         "",
         std::nullopt,
         {},
         "unexpected argument \"a.tape\"; skarmo --help lists the options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const Options options = parseOptions(c.arguments);
        EXPECT_EQ(options.error, c.error);
        if (c.error.empty() && !c.server.empty()) {
            EXPECT_EQ(options.request, Request::Send);
            EXPECT_EQ(options.server, c.server);
            EXPECT_EQ(options.name, c.name);
            EXPECT_EQ(options.tapes, c.tapes);
        }
    }
    // After --verify, every argument is a tape of it.
    EXPECT_EQ(parseOptions({"--verify", "a", "--send", "http://x"}).tapes,
              (std::vector<std::string>{"a", "--send", "http://x"}));
}

// --contest takes the contest's server and the name of --name, and plays: in a window, so with
// the window's options, and with no tapes.
TEST(OptionsTest, ReadsContestAndName) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> name;
        std::string error;
    };
    const std::string notWeb = "--contest takes the server's http:// or https:// address, not ";
    const std::vector<Case> cases = {
        {{"--contest", "http://127.0.0.1:8080"}, std::nullopt, ""},
        {{"--contest=http://127.0.0.1:8080", "--name", "Ann Lee", "--high-contrast", "--speak"},
         "Ann Lee",
         ""},
        {{"--contest"}, std::nullopt, "--contest needs the server's address"},
        {{"--contest", "ftp://x"}, std::nullopt, notWeb + "\"ftp://x\""},
        {{"--contest", "http://x", "--daily"}, std::nullopt, kOneAtATime},
        {{"--contest", "http://x", "--send", "http://x"}, std::nullopt, kOneAtATime},
        {{"--contest", "http://x", "a.tape"},
         std::nullopt,
         "unexpected argument \"a.tape\"; skarmo --help lists the options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Options options = parseOptions(c.arguments);
        EXPECT_EQ(options.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(options.request, Request::Contest);
            EXPECT_EQ(options.server, "http://127.0.0.1:8080");
            EXPECT_EQ(options.name, c.name);
        }
    }
}

// The one setup of the desktop and the browser: the seed and where it came from, and the palette.
TEST(RunSetupTest, TakesTheSeedTheDayAndThePaletteFromTheOptions) {
    const std::time_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
    const RunSetup plain = runSetupOf(parseOptions({}), now);
    EXPECT_EQ(plain.seed, std::nullopt);
    EXPECT_EQ(plain.source, game::SeedSource::Clock);
    EXPECT_FALSE(plain.highContrast);

    const RunSetup seeded = runSetupOf(parseOptions({"--seed=42", "--high-contrast"}), now);
    EXPECT_EQ(seeded.seed, 42U);
    EXPECT_EQ(seeded.source, game::SeedSource::Seed);
    EXPECT_TRUE(seeded.highContrast);

    const RunSetup daily = runSetupOf(parseOptions({"--daily"}), now);
    EXPECT_EQ(daily.seed, platform::dailySeed(utcDate(now)));
    EXPECT_EQ(daily.source, game::SeedSource::Daily);
    EXPECT_NE(daily.seed, runSetupOf(parseOptions({"--daily"}), now + 86400).seed);
}

// Sounds only when asked, or with speech unless refused; nothing to hear while tapes are verified.
TEST(RunSetupTest, SoundsOnlyWhenAskedOrWithSpeech) {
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
        const Options options = parseOptions(c.arguments);
        EXPECT_EQ(options.error, "") << c.arguments.size();
        EXPECT_EQ(runSetupOf(options, 0).sound, c.sound) << c.arguments.size();
    }
    EXPECT_EQ(parseOptions({"--verify", "a.tape"}).error, "");
    EXPECT_EQ(parseOptions({"--sound", "--verify", "a.tape"}).error,
              "--verify plays no sound, so --sound and --no-sound do not apply");
    EXPECT_EQ(parseOptions({"--no-sound", "--verify", "a.tape"}).error,
              "--verify plays no sound, so --sound and --no-sound do not apply");
    EXPECT_EQ(parseOptions({"--sound=on"}).error,
              "--sound takes no value, not \"on\"; skarmo --help lists the options");
}

}  // namespace
}  // namespace skarmo::app
