#include "app/tape_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "game/tape_verifier.h"
#include "platform/files/file_names.h"
#include "platform/files/folders.h"
#include "platform/files/text_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/hostile_files.h"
#include "support/screen_reader.h"
#include "support/tape_bot.h"
#include "support/temp_folder.h"

namespace skarmo::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// The limit of 40 turns keeps the game quick to play. The version is overwritten, so the tape
// carries the same one whatever version the game has.
game::Tape shortTape() {
    game::Tape tape = testing::playBotGame(3, 0, 3, {.strayPercent = 50, .turnLimit = 40}).tape;
    tape.gameVersion = "0.0.0";
    return tape;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An empty or relative first value counts as unset, and the second then supplies .local/state. If
// that is relative or unset too, the result is the empty string, which keepTape reports as no
// folder at all.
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
    // 1766325600 seconds after 1970 is 2025-12-21 14:00:00 UTC, and 7 becomes the three-digit
    // fraction .007. Fixed widths let the names sort by time as plain text.
    EXPECT_EQ(path, state + "/games/2025-12-21T14-00-00.007Z-0.tape");
    const game::TapeReading reading = loadTape(path);
    ASSERT_TRUE(reading.tape) << reading.error;
    EXPECT_EQ(reading.tape->commands, tape.commands);
    // Masking with all nine access bits and expecting owner_all means mode 0700: group and others
    // get nothing.
    EXPECT_EQ(fs::status(state + "/games").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(KeepTapeTest, KeepsTheNewestHundredTapesAndLeavesOtherFilesBe) {
    const testing::TempFolder folder;
    const fs::path games = folder.path() / "games";
    fs::create_directories(games);
    for (int i = 0; i < 100; ++i) {
        // The seconds run from 10 to 59 twice, so i = 0 and i = 50 share second 10 with the
        // fractions .100 and .150. Each stream is a temporary that closes at once and leaves an
        // empty file, so age can only be told from the name.
        std::ofstream(games / ("2000-01-01T00-00-" + std::to_string(10 + i % 50) + "." +
                               std::to_string(100 + i) + "Z-0.tape"));
    }
    std::ofstream(games / "notes.txt");
    const std::string kept = keepTape(folder.path().string(), shortTape(), 1766325600, 0);
    const std::vector<std::string> names = namesIn(games);
    // The new tape is the 101st, so one old tape goes; the 100 that stay and notes.txt make 101
    // names.
    ASSERT_EQ(names.size(), 101U);
    EXPECT_EQ(names.back(), "notes.txt");
    EXPECT_EQ(names[99], fs::path(kept).filename());
    // The oldest went: second 10 with the smallest fraction.
    EXPECT_EQ(names.front(), "2000-01-01T00-00-10.150Z-0.tape");
}

void plantTapes(const fs::path& folder, const std::string& prefix, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::ofstream(folder / (prefix + std::to_string(100 + i) + "Z-0.tape"));
    }
}

// The games folder swapped for a link to another folder while the tape is written: the tape
// and the pruning stay in the folder that was opened, and the other is left as it was.
TEST(KeepTapeTest, ThePruningStaysInTheFolderItOpenedWhenItsNameIsSwapped) {
    const testing::TempFolder folder;
    const fs::path games = folder.path() / "games";
    const fs::path moved = folder.path() / "games.moved";
    const fs::path other = folder.path() / "other";
    plantTapes(games, "2000-01-01T00-00-00.", 150);
    plantTapes(other, "2000-01-01T00-00-00.", 150);
    const std::vector<std::string> otherNames = namesIn(other);
    std::string kept;
    {
        const platform::WriteLinesSeam swap(
            [&] {
                fs::rename(games, moved);
                fs::create_directory_symlink(other, games);
            },
            true);
        kept = keepTape(folder.path().string(), shortTape(), 1766325600, 0);
    }
    EXPECT_EQ(namesIn(other), otherNames);
    const std::vector<std::string> left = namesIn(moved);
    ASSERT_EQ(left.size(), kKeptTapes);
    EXPECT_EQ(left.back(), fs::path(kept).filename());
    EXPECT_EQ(left.front(), "2000-01-01T00-00-00.151Z-0.tape");
}

// Files that are no tape of this game's never count among the hundred: names of another form,
// names from the future, a tape of several links, a folder; the player's own tapes stay.
TEST(KeepTapeTest, OnlyTheGamesOwnTapesArePrunedAndPlantedNamesPushNoneOut) {
    const testing::TempFolder folder;
    const fs::path games = folder.path() / "games";
    plantTapes(games, "2000-01-01T00-00-00.", 120);
    plantTapes(games, "9999-12-31T23-59-59.", 100);
    for (int i = 0; i < 100; ++i) {
        std::ofstream(games / ("zzz-" + std::to_string(i) + ".tape"));
    }
    fs::create_hard_link(games / "2000-01-01T00-00-00.100Z-0.tape",
                         folder.path() / "second-link.tape");
    fs::create_directory(games / "2000-01-01T00-00-00.099Z-0.tape");
    const std::string kept = keepTape(folder.path().string(), shortTape(), 1766325600, 0);
    ASSERT_FALSE(kept.empty());
    std::vector<std::string> ours;
    for (const std::string& name : namesIn(games)) {
        if (name.starts_with("2000-") || name.starts_with("2025-")) {
            ours.push_back(name);
        }
    }
    // The folder and the tape of two links, then the newest 99 of the player's 120, and this one.
    ASSERT_EQ(ours.size(), 102U);
    EXPECT_EQ(ours[0], "2000-01-01T00-00-00.099Z-0.tape");
    EXPECT_EQ(ours[1], "2000-01-01T00-00-00.100Z-0.tape");
    EXPECT_EQ(ours[2], "2000-01-01T00-00-00.121Z-0.tape");
    EXPECT_EQ(ours.back(), fs::path(kept).filename());
    EXPECT_EQ(namesIn(games).size(), 302U) << "the planted names are left";
}

// A state folder that is not the player's own keeps no tape and says so in one line.
TEST(KeepTapeTest, AStateFolderThatIsNotThePlayersOwnKeepsNoTape) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& state)> prepare;
    };
    const std::vector<Case> cases = {
        {"a games folder every user may write",
         [](const fs::path& state) {
             fs::create_directories(state / "games");
             fs::permissions(state / "games", fs::perms::all);
         }},
        {"a state folder every user may write",
         [](const fs::path& state) {
             fs::create_directories(state);
             fs::permissions(state, fs::perms::all);
         }},
        {"a games folder of another user's",
         [](const fs::path& state) {
             fs::create_directories(state / "games");
             if (chown((state / "games").c_str(), 65534, 65534) != 0) {
                 GTEST_SKIP() << "no other user's folder can be made here";
             }
         }},
        {"a link to the games folder in a folder every user may write",
         [](const fs::path& state) {
             fs::create_directories(state.parent_path() / "real");
             fs::create_directories(state);
             fs::permissions(state, fs::perms::all);
             fs::create_directory_symlink(state.parent_path() / "real", state / "games");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempFolder folder;
        const fs::path state = folder.path() / "state";
        c.prepare(state);
        if (::testing::Test::IsSkipped()) {
            return;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(keepTape(state.string(), shortTape(), 0, 0), "");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said.starts_with("skarmo: the game was not kept as a tape: " + state.string()))
            << said;
        EXPECT_TRUE(said.ends_with(std::string(": ") + platform::kNotOwnFolder + "\n") ||
                    said.ends_with(std::string(": ") + platform::kSharedFolderRefusal + "\n"))
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        if (fs::is_directory(state / "games")) {
            EXPECT_TRUE(namesIn(state / "games").empty());
        }
    }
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
         "/state: Not a directory\n"},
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
    // Made first, so that its folders are the player's own under the switch below too; the
    // games folder may be read by all and written by none.
    const testing::TempFolder folder;
    const fs::path games = folder.path() / "games";
    fs::create_directories(games);
    fs::permissions(games, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write));
    std::string said;
    {
        const testing::UnprivilegedFileAccess unprivileged;
        if (!unprivileged.effective()) {
            GTEST_SKIP() << "file access is not checked as an unprivileged user here";
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(keepTape(folder.path().string(), shortTape(), 0, 0), "");
        said = ::testing::internal::GetCapturedStderr();
    }
    fs::permissions(games, fs::perms::owner_all);
    EXPECT_NE(said.find("Permission denied\n"), std::string::npos) << said;
    EXPECT_TRUE(namesIn(games).empty());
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
    EXPECT_EQ(lines[4], folder.file("none") + ": cannot be read: No such file or directory");
}

// Every hostile file in one batch, then a good tape: each is refused in one line of its own,
// out before the next is read, with no byte of the files' own reaching the output raw, in
// little more memory than a tape's bound.
TEST(HostileFileTest, EachTapeThatIsNoneIsRefusedInOneLineWithinBounds) {
    const testing::TempFolder folder;
    std::vector<std::string> paths;
    std::vector<std::string> whats;
    int row = 0;
    for (const testing::HostileFile& file : testing::hostileFiles()) {
        paths.push_back(file.make(folder, "row" + std::to_string(row++) + ".tape"));
        whats.emplace_back(file.what);
    }
    paths.emplace_back("/dev/zero");
    whats.emplace_back("/dev/zero as the path");
    std::string good;
    for (const std::string& line : game::tapeLines(shortTape())) {
        good += line + "\n";
    }
    folder.write("good.tape", good);
    paths.push_back(folder.file("good.tape"));
    const std::string output = folder.file("verdicts.txt");
    const int status = testing::statusWithinBounds(kLargestTape + 64 * kMegabyte, [&] {
        std::FILE* out = std::fopen(output.c_str(), "w");
        return out != nullptr && verifyTapeFiles(paths, out) == 1 && std::fclose(out) == 0 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not one refusal; 6: it threw; 7: no cap";
    const std::string verdicts = folder.read("verdicts.txt");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < verdicts.size();) {
        const std::size_t end = verdicts.find('\n', at);
        lines.push_back(verdicts.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), paths.size()) << verdicts;
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        SCOPED_TRACE(whats[i]);
        EXPECT_TRUE(lines[i].starts_with(paths[i] + ": ")) << lines[i];
        EXPECT_FALSE(lines[i].ends_with(": as recorded")) << lines[i];
    }
    EXPECT_TRUE(lines.back().ends_with(": as recorded")) << lines.back();
    EXPECT_EQ(verdicts.find_first_of(std::string("\x1b\x07\r\0\x9b", 5)), std::string::npos);
    EXPECT_EQ(lines[0], paths[0] + ": too large for a tape");
    EXPECT_EQ(lines[2], paths[2] + ": cannot be read: not a regular file");
    EXPECT_EQ(lines[3], paths[3] + ": cannot be read: not a regular file");
    EXPECT_EQ(lines[4], paths[4] + ": cannot be read: " + platform::kSharedFolderRefusal);
    EXPECT_EQ(lines[5], paths[5] + ": cannot be read: Is a directory");
    EXPECT_EQ(lines[8], "/dev/zero: cannot be read: not a regular file");
}

// Each verdict leaves the program before the next tape is read, whatever the output buffers.
TEST(VerifyTapeFilesTest, EachVerdictIsFlushedAsItIsMade) {
    const testing::TempFolder folder;
    std::string text;
    for (const std::string& line : game::tapeLines(shortTape())) {
        text += line + "\n";
    }
    folder.write("good.tape", text);
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    std::FILE* out = fdopen(ends[1], "w");
    ASSERT_NE(out, nullptr);
    std::vector<char> buffer(1 << 16);
    ASSERT_EQ(std::setvbuf(out, buffer.data(), _IOFBF, buffer.size()), 0);
    EXPECT_EQ(verifyTapeFiles({folder.file("good.tape")}, out), 0);
    std::string received(4096, '\0');
    const ssize_t got = read(ends[0], received.data(), received.size());
    std::fclose(out);
    close(ends[0]);
    ASSERT_GT(got, 0) << "nothing reached the pipe before the output was closed";
    received.resize(static_cast<std::size_t>(got));
    EXPECT_TRUE(received.ends_with(": as recorded\n")) << received;
}

// A tape's own bytes in a refusal, as --verify and --replay print it.
TEST(VerifyTapeFilesTest, ATapesTerminalCodesAreShownEscaped) {
    const testing::TempFolder folder;
    folder.write("codes.tape",
                 "skarmo tape 1\ngame 1\nseed 1\ndraws 0\nmode \x1b[2K\x1b]52;c;eA==\x07\ndate "
                 "2026-01-01\nsource seed\n");
    const game::TapeReading reading = loadTape(folder.file("codes.tape"));
    ASSERT_FALSE(reading.tape);
    EXPECT_EQ(reading.error, "an unknown display mode: \x1b[2K\x1b]52;c;eA==\x07");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(verifyTapeFiles({folder.file("codes.tape")}, out), 1);
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    EXPECT_EQ(text, folder.file("codes.tape") +
                        ": an unknown display mode: \\x1b[2K\\x1b]52;c;eA==\\x07\n");
}

TEST(TapeLinkTest, ATapeGoesIntoALinkAndBack) {
    const game::Tape tape = testing::playBotGame(5, 0, 5, {.turnLimit = 2000}).tape;
    const std::string link = linkOfTape(tape);
    EXPECT_EQ(
        link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    const game::TapeReading back = tapeOfLink(link);
    ASSERT_TRUE(back.tape) << back.error;
    // Tapes are compared by their printed lines, the same text that a file holds.
    EXPECT_EQ(game::tapeLines(*back.tape), game::tapeLines(tape));
    // Base64 of "skarmo tape 1\n...".
    EXPECT_TRUE(link.starts_with("c2thcm1vIHRhcGUgMQpn")) << link.substr(0, 20);
}

TEST(TapeLinkTest, ALinkOfTwoThousandTurnsFitsWellUnderEightKilobytes) {
    game::Tape tape = testing::playBotGame(5, 0, 5, {.turnLimit = 2000}).tape;
    tape.commands.resize(2000, '8');
    tape.digests.resize(20);
    // 4095 characters of unpadded Base64 carry at most 3071 bytes, so 2000 one-character commands
    // leave about 1000 bytes for the rest of the tape.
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

// A player who ends the game by a signal (a logout's SIGTERM, a closed terminal's SIGHUP) on
// the end's picture or on the table still finds its tape: it is written before the picture.
TEST(KeptRunTest, ASignalOnThePictureOrTheTableLeavesTheTapeKept) {
    struct Case {
        const char* what;
        int signal;
        bool atTable;
    };
    const Case cases[] = {
        {"SIGTERM at the table", SIGTERM, true},
        {"SIGHUP at the table", SIGHUP, true},
        {"SIGTERM at the picture", SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempFolder folder;
        const fs::path games = folder.path() / "state/games";
        const int status = testing::statusOfChild([&] {
            // A game that never ends fails the test rather than holding it.
            alarm(120);
            platform::HeadlessBackend backend;
            const platform::BackendScope scope(backend);
            const testing::WorkingFolder inFolder(folder.path());
            backend.type({"a"});
            bool leftPicture = false;
            backend.typeFrom([&]() -> std::string {
                const testing::Screen screen(platform::frameBuffer());
                if (screen.row(2).starts_with("Do you want to play again?")) {
                    return "n";
                }
                const bool ended = fs::exists(games) && !fs::is_empty(games);
                if (!ended) {
                    // Teleports until the robots catch the player.
                    return "t";
                }
                const bool atTable = screen.row(1).find("High Scores") != std::string::npos;
                if (atTable == c.atTable && (leftPicture || !c.atTable)) {
                    raise(c.signal);
                }
                leftPicture = true;
                return " ";
            });
            RunSetup setup;
            setup.seed = 5;
            setup.source = game::SeedSource::Seed;
            setup.stateFolder = folder.file("state");
            runSkarmo(setup);
            return 1;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended without the signal: " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const std::vector<std::string> tapes = namesIn(games);
        ASSERT_EQ(tapes.size(), 1U);
        const game::TapeReading reading = loadTape((games / tapes[0]).string());
        ASSERT_TRUE(reading.tape) << reading.error;
        EXPECT_EQ(reading.tape->end, game::GameEnd::Defeat);
        EXPECT_TRUE(game::verifyTape(*reading.tape).asRecorded);
    }
}

}  // namespace
}  // namespace skarmo::app
