#include "app/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/tape_verifier.h"
#include "game/turn.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "screens/pictures.h"
#include "support/screen_reader.h"
#include "support/tape_bot.h"
#include "support/temp_folder.h"

namespace skarmo::app {
namespace {

namespace keys = platform::keys;

// A lost game of some dozens of turns, drawn in ascii mode.
const game::Tape& lostTape() {
    // Built at the first call and shared afterwards, so the search runs once. It tries seeds 1, 2,
    // 3 and on until a game ends in defeat with more than 30 commands, and has no other way out.
    static const game::Tape tape = [] {
        for (std::uint64_t seed = 1;; ++seed) {
            game::Tape played =
                testing::playBotGame(seed, 0, seed, {.strayPercent = 30, .turnLimit = 400}).tape;
            if (played.end == game::GameEnd::Defeat && played.commands.size() > 30) {
                played.ascii = true;
                return played;
            }
        }
    }();
    return tape;
}

std::string trimmed(std::string line) {
    // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // goes. A line without trailing blanks is cut at its own length, which changes nothing.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

class ReplayTest : public ::testing::Test {
protected:
    ReplayTest() : scope(backend) {
        backend.keepFrames();
        backend.setClock(50.0);
        backend.onFrame([this](std::uint64_t, const std::uint32_t* pixels) {
            const testing::Screen screen(pixels);
            const std::string status = trimmed(screen.row(60));
            if (!status.empty() && (statuses.empty() || statuses.back() != status)) {
                statuses.push_back(status);
            }
        });
    }

    // The board after `turns` turns of the tape as the headless game draws it, without row 60.
    static std::string boardAfter(const game::Tape& tape, std::size_t turns) {
        platform::HeadlessBackend other;
        const platform::BackendScope otherScope(other);
        EXPECT_TRUE(platform::openWindow(640, 480));
        platform::setTextGrid(80, 60);
        game::Game game;
        game.asciiMode = tape.ascii ? -1 : 0;
        game::beginTapeGame(game, tape);
        for (std::size_t i = 0; i < turns; ++i) {
            game::playCommand(game, game::commandOfLetter(tape.commands[i]));
        }
        game::drawBoard(game);
        return withoutRow60(testing::Screen(platform::frameBuffer()).dump());
    }
    static std::string withoutRow60(const std::string& dump) {
        return dump.substr(0, dump.rfind('\n'));
    }
    // The last frame the replay completed, without row 60.
    std::string shown() const {
        return withoutRow60(testing::Screen(backend.completedFrame().data()).dump());
    }

    // Declared before `scope`, which refers to it, and so destroyed after it.
    platform::HeadlessBackend backend;
    platform::BackendScope scope;
    std::vector<std::string> statuses;
};

TEST_F(ReplayTest, StepsWhilePausedAndGoesToEitherEndShowingTheSameBoardsAsTheGame) {
    const game::Tape& tape = lostTape();
    const std::string total = std::to_string(tape.commands.size());
    const std::string second = boardAfter(tape, 2);
    // The space pauses; "." and the right arrow then step one turn each, which makes two. As no
    // key ends the replay, it leaves by the exception with turn 2 still shown.
    backend.type({" ", ".", keys::kRight});
    EXPECT_THROW(replayTape(tape), platform::ScriptExhausted);
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "replay: turn 0 of " + total + ", 4 turns a second",
                            "replay: turn 0 of " + total + ", 4 turns a second, paused",
                            "replay: turn 1 of " + total + ", 4 turns a second, paused",
                            "replay: turn 2 of " + total + ", 4 turns a second, paused",
                        }));
    EXPECT_EQ(backend.caption(), "Skarmo v" SKARMO_VERSION " replay");
}

TEST_F(ReplayTest, EndShowsTheDefeatPictureAndHomeTheFirstBoard) {
    const game::Tape& tape = lostTape();
    const std::string total = std::to_string(tape.commands.size());
    backend.type({keys::kEnd});
    EXPECT_THROW(replayTape(tape), platform::ScriptExhausted);
    EXPECT_EQ(statuses.back(), "replay: turn " + total + " of " + total + ", at the end");
    // Pixel (632, 464) is the top left of the cell at row 59, column 80, as cells are 8 pixels
    // wide and high and the picture counts from 1. Row 60 would not do, as the status covers it.
    EXPECT_EQ(testing::pixelAt(backend.completedFrame().data(), 79 * 8, 58 * 8),
              screens::defeatPicture.at(59, 80));

    const std::string first = boardAfter(tape, 0);
    // The space after Home holds the replay at turn 0 while the script runs out, so the last frame
    // is still the first board.
    backend.type({keys::kEnd, keys::kHome, " "});
    EXPECT_THROW(replayTape(tape), platform::ScriptExhausted);
    EXPECT_EQ(shown(), first);
}

// The clock the test owns advances a millisecond a pause: the turns come at the speed chosen.
TEST_F(ReplayTest, PlaysFourTurnsASecondAndTheArrowsDoubleAndHalveIt) {
    const game::Tape& tape = lostTape();
    const std::string total = std::to_string(tape.commands.size());
    int step = 0;
    backend.typeFrom([&]() -> std::string {
        const double elapsed = backend.clockSeconds() - 50.0;
        // At 4 turns a second turn 4 comes at 1.0 s and turn 5 would come at 1.25 s, so a key at
        // 1.01 s falls clearly between them.
        if (step == 0 && elapsed >= 1.01) {
            ++step;
            return keys::kUp;
        }
        // The 1.05 s since the first key hold 8 turns of 125 ms: turn 4 becomes turn 12 soon after
        // 2.0 s, and turn 13 is not due before 2.125 s.
        if (step == 1 && elapsed >= 2.06) {
            ++step;
            return keys::kEscape;
        }
        // An empty text means that no key is there at this poll.
        return "";
    });
    EXPECT_EQ(replayTape(tape), 0);
    const auto at = [&](const std::string& text) {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    };
    EXPECT_TRUE(at("replay: turn 4 of " + total + ", 4 turns a second"));
    EXPECT_FALSE(at("replay: turn 5 of " + total + ", 4 turns a second"));
    EXPECT_TRUE(at("replay: turn 4 of " + total + ", 8 turns a second"));
    EXPECT_TRUE(at("replay: turn 12 of " + total + ", 8 turns a second"));
    EXPECT_FALSE(at("replay: turn 13 of " + total + ", 8 turns a second"));
}

// A rest of a backend that waits for events (a browser's, SDL's) would otherwise last until a
// key came, and the turns with it.
TEST_F(ReplayTest, APlayingReplayRestsNoLongerThanUntilItsNextTurn) {
    std::vector<int> timeouts;
    backend.typeFrom([&]() -> std::string {
        // Until the first rest there is no timeout to read.
        if (backend.restCount() > 0) {
            timeouts.push_back(backend.lastRestTimeoutMs());
        }
        return backend.clockSeconds() - 50.0 >= 1.0 ? keys::kEscape : "";
    });
    EXPECT_EQ(replayTape(lostTape()), 0);
    ASSERT_FALSE(timeouts.empty());
    // A timeout of -1 is a rest without limit, which only an event would end.
    EXPECT_EQ(std::count(timeouts.begin(), timeouts.end(), -1), 0);
    const int longest = *std::max_element(timeouts.begin(), timeouts.end());
    // One turn at the starting speed of 4 a second lasts 250 ms.
    EXPECT_LE(longest, 250);
    // Some rests wait on the next turn rather than on a frame due within 10 ms.
    EXPECT_GT(longest, 10);
}

TEST_F(ReplayTest, TheSpeedRunsFromOneTurnASecondToAsFastAsDrawn) {
    const game::Tape& tape = lostTape();
    // This vector does not hide the namespace alias: before `::` the compiler looks only for
    // namespaces and types, so keys::kDown below still means the alias.
    std::vector<std::string> keys = {" "};
    // Three downs go from 4 to 2 to 1 and then change nothing; of the eight ups seven climb from 1
    // to the top speed and the eighth changes nothing. A press without effect repeats the status,
    // so it adds no entry.
    keys.insert(keys.end(), 3, keys::kDown);
    keys.insert(keys.end(), 8, keys::kUp);
    keys.emplace_back(keys::kEscape);
    backend.type(keys);
    EXPECT_EQ(replayTape(tape), 0);
    const std::string total = std::to_string(tape.commands.size());
    std::vector<std::string> speeds;
    for (const std::string& status : statuses) {
        // Drops "replay: turn 0 of N, " by cutting after the first comma, which leaves the speed
        // and the pause.
        speeds.push_back(status.substr(status.find(", ") + 2));
    }
    EXPECT_EQ(
        speeds,
        (std::vector<std::string>{
            "4 turns a second", "4 turns a second, paused", "2 turns a second, paused",
            "1 turn a second, paused", "2 turns a second, paused", "4 turns a second, paused",
            "8 turns a second, paused", "16 turns a second, paused", "32 turns a second, paused",
            "64 turns a second, paused", "as fast as drawn, paused"}));
}

// The words of every message, none of them a row of the screen.
std::vector<std::string> saidTexts(const platform::HeadlessBackend& backend) {
    std::vector<std::string> texts;
    for (const auto& words : backend.said()) {
        EXPECT_EQ(words.text.find('\n'), std::string::npos) << words.text;
        EXPECT_EQ(words.text.find("replay: "), std::string::npos) << words.text;
        texts.push_back(words.text);
    }
    return texts;
}

TEST_F(ReplayTest, PausedEachTurnIsToldAsAGamesTurnAndSTellsRow60) {
    const game::Tape& tape = lostTape();
    const std::string total = std::to_string(tape.commands.size());
    backend.type({" ", ".", keys::kRight, "s"});
    EXPECT_THROW(replayTape(tape), platform::ScriptExhausted);
    const std::vector<std::string> said = saidTexts(backend);
    ASSERT_EQ(said.size(), 5U);
    EXPECT_EQ(said[0].rfind("Replay of " + total + " turns. ", 0), 0U) << said[0];
    EXPECT_NE(said[0].find(" Level 1. 10 robots. "), std::string::npos) << said[0];
    EXPECT_TRUE(said[0].ends_with(" Replay: turn 0 of " + total + ", 4 turns a second."));
    EXPECT_EQ(said[1], "Replay: turn 0 of " + total + ", 4 turns a second, paused.");
    for (const int turn : {1, 2}) {
        const std::string& words = said[static_cast<std::size_t>(turn + 1)];
        EXPECT_EQ(words.rfind("Turn " + std::to_string(turn) + " of " + total + ": ", 0), 0U)
            << words;
        EXPECT_NE(words.find(" left. Exit "), std::string::npos) << words;
    }
    EXPECT_EQ(said[4], "Replay: turn 2 of " + total + ", 4 turns a second, paused.");
}

TEST_F(ReplayTest, AtSpeedOnlyANewLevelATeleportAndTheEndAreTold) {
    const game::Tape& tape = lostTape();
    backend.type(std::vector<std::string>(5, keys::kUp));
    EXPECT_THROW(replayTape(tape), platform::ScriptExhausted);
    std::size_t turnsTold = 0;
    for (const std::string& words : saidTexts(backend)) {
        if (words.rfind("Turn ", 0) != 0) {
            continue;
        }
        ++turnsTold;
        EXPECT_TRUE(words.find("Teleported.") != std::string::npos ||
                    words.find("Exit reached.") != std::string::npos ||
                    words.ends_with(" The replay's end."))
            << words;
    }
    EXPECT_GT(turnsTold, 0U);
    EXPECT_LT(turnsTold, tape.commands.size());
    EXPECT_NE(backend.said().back().text.find("Caught by a robot."), std::string::npos);
    EXPECT_TRUE(backend.said().back().text.ends_with(" The replay's end."));
}

TEST_F(ReplayTest, WritesNothing) {
    // The replay runs in this empty folder and goes to the defeat, the point where a played game
    // with points would store its high score.
    const testing::TempFolder folder;
    const testing::WorkingFolder inFolder(folder.path());
    backend.type({keys::kEnd, keys::kEscape});
    EXPECT_EQ(replayTape(lostTape()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace skarmo::app
