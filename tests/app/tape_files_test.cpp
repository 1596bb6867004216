#include "app/tape_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "platform/files/folders.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "support/tape_bot.h"
#include "support/temp_folder.h"

namespace skarmo::app {
namespace {

namespace fs = std::filesystem;

game::Tape shortTape() {
    game::Tape tape = testing::playBotGame(3, 0, 3, {.strayPercent = 50, .turnLimit = 40}).tape;
    tape.gameVersion = "0.0.0";
    return tape;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    return platform::folderNames(folder.string());
}

TEST(StateFolderTest, TakesXdgStateHomeThenHomeAndOnlyAbsoluteValues) {
    EXPECT_EQ(platform::stateFolder("/s", "/h"), "/s/skarmo");
    EXPECT_EQ(platform::stateFolder(nullptr, "/h"), "/h/.local/state/skarmo");
    EXPECT_EQ(platform::stateFolder("", "/h"), "/h/.local/state/skarmo");
    EXPECT_EQ(platform::stateFolder("relative", "/h"), "/h/.local/state/skarmo");
    EXPECT_EQ(platform::stateFolder(nullptr, "h"), "");
    EXPECT_EQ(platform::stateFolder(nullptr, nullptr), "");
}

TEST(KeepTapeTest, MakesTheFoldersAndWritesATapeThatReadsBack) {
    const testing::TempFolder folder;
    const std::string state = folder.file("deep/state/skarmo");
    const game::Tape tape = shortTape();
    const std::string path = keepTape(state, tape, 1766325600, 7);
    EXPECT_EQ(path, state + "/games/2025-12-21T14-00-00.007Z-0.tape");
    const game::TapeReading reading = loadTape(path);
    ASSERT_TRUE(reading.tape) << reading.error;
    EXPECT_EQ(reading.tape->commands, tape.commands);
    EXPECT_EQ(fs::status(state + "/games").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(KeepTapeTest, KeepsTheNewestHundredTapesAndLeavesOtherFilesBe) {
    const testing::TempFolder folder;
    const fs::path games = folder.path() / "games";
    fs::create_directories(games);
    for (int i = 0; i < 100; ++i) {
        std::ofstream(games / ("2000-01-01T00-00-" + std::to_string(10 + i % 50) + "." +
                               std::to_string(100 + i) + "Z-0.tape"));
    }
    std::ofstream(games / "notes.txt");
    const std::string kept = keepTape(folder.path().string(), shortTape(), 1766325600, 0);
    const std::vector<std::string> names = namesIn(games);
    ASSERT_EQ(names.size(), 101U);
    EXPECT_EQ(names.back(), "notes.txt");
    EXPECT_EQ(names[99], fs::path(kept).filename());
    // The oldest went: second 10 with the smallest fraction.
    EXPECT_EQ(names.front(), "2000-01-01T00-00-10.150Z-0.tape");
}

TEST(KeepTapeTest, AStateFolderThatCannotTakeTheTapeSaysSoInOneLine) {
    struct Case {
        const char* what;
        std::function<std::string(const testing::TempFolder&)> prepare;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a file in place of the games folder",
         [](const testing::TempFolder& f) {
             f.write("games", "x");
             return f.path().string();
         },
         "/games: Not a directory\n"},
        {"a file in place of a folder above",
         [](const testing::TempFolder& f) {
             f.write("state", "x");
             return f.file("state/skarmo");
         },
         "/state/skarmo/games: Not a directory\n"},
        {"no folder at all", [](const testing::TempFolder&) { return std::string(); },
         "skarmo: the game was not kept as a tape: neither XDG_STATE_HOME nor HOME names a "
         "folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempFolder folder;
        const std::string state = c.prepare(folder);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(keepTape(state, shortTape(), 0, 0), "");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said.ends_with(c.said)) << said;
        EXPECT_TRUE(said.starts_with("skarmo: the game was not kept as a tape: ")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }
}

TEST(KeepTapeTest, AFolderThatMayNotBeWrittenSaysSo) {
    const testing::UnprivilegedFileAccess unprivileged;
    if (!unprivileged.effective()) {
        GTEST_SKIP() << "file access is not checked as an unprivileged user here";
    }
    const testing::TempFolder folder;
    fs::create_directories(folder.path() / "games");
    fs::permissions(folder.path() / "games", fs::perms::owner_read | fs::perms::owner_exec);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keepTape(folder.path().string(), shortTape(), 0, 0), "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::permissions(folder.path() / "games", fs::perms::owner_all);
    EXPECT_NE(said.find("Permission denied\n"), std::string::npos) << said;
    EXPECT_TRUE(namesIn(folder.path() / "games").empty());
}

TEST(VerifyTapeFilesTest, PrintsOneLineATapeAndFailsWhenAnyPartsFromItsRecord) {
    const testing::TempFolder folder;
    const game::Tape tape = testing::playBotGame(11, 0, 11, {.turnLimit = 400}).tape;
    game::Tape changed = tape;
    changed.commands[0] = changed.commands[0] == 't' ? '2' : 't';
    const auto save = [&](const std::string& name, const game::Tape& t) {
        std::string text;
        for (const std::string& line : game::tapeLines(t)) {
            text += line + "\r\n";
        }
        folder.write(name, text);
        return folder.file(name);
    };
    const std::string good = save("good.tape", tape);
    const std::string bad = save("bad.tape", changed);
    folder.write("other.txt", "hello\n");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(verifyTapeFiles({good}, out), 0);
    EXPECT_EQ(verifyTapeFiles({good, bad, folder.file("other.txt"), folder.file("none")}, out), 1);
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 5U) << text;
    EXPECT_TRUE(lines[0].starts_with(good + ": ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(": as recorded")) << lines[0];
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_NE(lines[2].find(": the board differs in turns 1 to "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], folder.file("other.txt") + ": not a tape");
    EXPECT_EQ(lines[4], folder.file("none") + ": cannot be read");
}

TEST(TapeLinkTest, ATapeGoesIntoALinkAndBack) {
    const game::Tape tape = testing::playBotGame(5, 0, 5, {.turnLimit = 2000}).tape;
    const std::string link = linkOfTape(tape);
    EXPECT_EQ(
        link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    const game::TapeReading back = tapeOfLink(link);
    ASSERT_TRUE(back.tape) << back.error;
    EXPECT_EQ(game::tapeLines(*back.tape), game::tapeLines(tape));
    // Base64 of "skarmo tape 1\n...".
    EXPECT_TRUE(link.starts_with("c2thcm1vIHRhcGUgMQpn")) << link.substr(0, 20);
}

TEST(TapeLinkTest, ALinkOfTwoThousandTurnsFitsWellUnderEightKilobytes) {
    game::Tape tape = testing::playBotGame(5, 0, 5, {.turnLimit = 2000}).tape;
    tape.commands.resize(2000, '8');
    tape.digests.resize(20);
    EXPECT_LT(linkOfTape(tape).size(), 4096U);
}

TEST(TapeLinkTest, ABadLinkSaysWhyInOneLine) {
    EXPECT_EQ(tapeOfLink("c2thcm1v!").error, "not a tape");
    EXPECT_EQ(tapeOfLink("").error, "not a tape");
    // "skarmo tape 1\ngame 1" and nothing more.
    EXPECT_EQ(tapeOfLink("c2thcm1vIHRhcGUgMQpnYW1lIDE").error, "cut short");
}

// A whole run on the headless backend: each game the player finishes is kept, and its tape
// holds the keys' commands and replays to the same end; the table is saved as before.
TEST(KeptRunTest, EveryFinishedGameOfARunIsKeptAndReplaysAsRecorded) {
    platform::HeadlessBackend backend;
    const platform::BackendScope scope(backend);
    backend.setClock(99.0);
    const testing::TempFolder folder;
    const testing::WorkingFolder inFolder(folder.path());
    std::vector<std::string> keys = {"a", platform::keys::kUp,     "9",
                                     "t", platform::keys::kEscape, "y"};
    keys.insert(keys.end(), 400, "2");
    keys.emplace_back("n");
    backend.type(keys);
    RunSetup setup;
    setup.seed = 5;
    setup.source = game::SeedSource::Seed;
    setup.stateFolder = folder.file("state");
    std::vector<std::vector<std::string>> told;
    setup.gameKept = [&](const game::Tape& tape) { told.push_back(game::tapeLines(tape)); };
    EXPECT_EQ(runSkarmo(setup), 0);
    game::asciiMode = 0;
    const std::vector<std::string> tapes = namesIn(folder.path() / "state/games");
    ASSERT_EQ(tapes.size(), 2U);
    const auto kept = [&](std::size_t i) {
        return *loadTape(folder.file("state/games/" + tapes[i])).tape;
    };
    // The run's setup is told of each tape as the file has it, the given-up game's too.
    ASSERT_EQ(told.size(), 2U);
    EXPECT_EQ(told[0], game::tapeLines(kept(0)));
    EXPECT_EQ(told[1], game::tapeLines(kept(1)));
    const game::Tape givenUp = kept(0);
    EXPECT_EQ(givenUp.commands, "89te");
    EXPECT_EQ(givenUp.seed, 5U);
    EXPECT_EQ(givenUp.draws, 0U);
    EXPECT_TRUE(givenUp.ascii);
    EXPECT_EQ(givenUp.source, game::SeedSource::Seed);
    EXPECT_EQ(givenUp.end, game::GameEnd::GivenUp);
    EXPECT_TRUE(game::verifyTape(givenUp).asRecorded) << game::verifyTape(givenUp).text;
    const game::Tape lost = kept(1);
    EXPECT_GT(lost.draws, 0U);
    EXPECT_EQ(lost.end, game::GameEnd::Defeat);
    EXPECT_EQ(lost.commands, std::string(lost.commands.size(), '2'));
    EXPECT_TRUE(game::verifyTape(lost).asRecorded) << game::verifyTape(lost).text;
    if (lost.score > 0) {
        EXPECT_EQ(folder.read(game::kHighScoreFile),
                  game::highScoreEntry(lost.score, lost.level) + "\r\n");
    }
}

}  // namespace
}  // namespace skarmo::app
