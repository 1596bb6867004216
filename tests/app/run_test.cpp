#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/cell_look.h"
#include "game/high_scores.h"
#include "game/turn_loop.h"
#include "platform/key_texts.h"
#include "platform/random.h"
#include "screens/pictures.h"
#include "support/play_fixture.h"
#include "support/temp_folder.h"

namespace skarmo::app {
namespace {

using namespace game;
using testing::put;
using testing::putPlayer;
using testing::putRobots;

using platform::keys::kClose;
using platform::keys::kEscape;
using testing::kPictureFrames;

using EndOfGameTest = testing::PlayFixture;

// A screen's dump is 60 rows joined by 59 line feeds: the one in front and the 58 behind put the
// question on row 2 with all other rows empty.
const std::string kQuestionScreen = "\nDo you want to play again? [Y/N]" + std::string(58, '\n');

TEST_F(EndOfGameTest, EscapeOrCloseLeadsToTheQuestionOnAClearedScreen) {
    for (const std::string_view endKey : {kEscape, kClose}) {
        putPlayer(game, {20, 20});
        putRobots(game, {});
        drawBoard(game);
        backend.type({endKey, kEscape, kClose, "x", "", "n"});
        const TurnOutcome outcome = runTurnLoop(game);
        EXPECT_EQ(outcome, TurnOutcome::Continue);
        EXPECT_FALSE(endGame(game, outcome));
        const testing::Screen shown = live();
        EXPECT_EQ(shown.dump(), "\nDo you want to play again? [Y/N]" + std::string(58, '\n'));
        EXPECT_EQ(shown.cell(2, 1).foreground, platform::kWhite);
        EXPECT_EQ(shown.cell(2, 1).background, platform::kBlack);
        EXPECT_TRUE(backend.scriptDone());
    }
}

TEST_F(EndOfGameTest, DefeatAndVictoryShowTheirPictureUntilAKeyThatThenAnswers) {
    struct Case {
        TurnOutcome outcome;
        const screens::Picture* picture;
    };
    for (const Case& c : {Case{TurnOutcome::Defeat, &screens::defeatPicture},
                          Case{TurnOutcome::Victory, &screens::victoryPicture}}) {
        const std::uint64_t lastCell = backend.frameCount() + 80 * 60;
        bool shownWhole = false;
        backend.onFrame([&](std::uint64_t frame, const std::uint32_t* pixels) {
            if (frame != lastCell) {
                return;
            }
            const testing::Screen shown(pixels);
            shownWhole = true;
            for (int row = 1; row <= 60; ++row) {
                for (int column = 1; column <= 80; ++column) {
                    shownWhole = shownWhole &&
                                 shown.cell(row, column).background == c.picture->at(row, column);
                }
            }
        });
        backend.type({"n", "x"});
        EXPECT_FALSE(endGame(game, c.outcome));
        backend.onFrame(nullptr);
        EXPECT_TRUE(shownWhole);
        EXPECT_EQ(live().row(2).substr(0, 32), "Do you want to play again? [Y/N]");
    }
}

TEST_F(EndOfGameTest, AKeyPressedWhileThePictureIsDrawnEndsItsWaitAndAnswers) {
    backend.pressAtFrame(backend.frameCount() + 100, "y");
    backend.type("x");
    EXPECT_TRUE(endGame(game, TurnOutcome::Defeat));
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(EndOfGameTest, GivingUpShowsNoPicture) {
    const std::uint64_t frames = backend.frameCount();
    backend.type("n");
    EXPECT_FALSE(endGame(game, TurnOutcome::Continue));
    EXPECT_EQ(backend.frameCount(), frames + 4) << "two clears and two prints only";
}

TEST_F(EndOfGameTest, TheQuestionTakesEitherCase) {
    struct Case {
        std::string key;
        bool again;
    };
    for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}}) {
        backend.type(c.key);
        EXPECT_EQ(endGame(game, TurnOutcome::Continue), c.again) << c.key;
    }
}

TEST_F(EndOfGameTest, TheQuestionPausesBetweenEmptyPolls) {
    EXPECT_THROW(endGame(game, TurnOutcome::Continue), platform::ScriptExhausted);
    EXPECT_GE(backend.sleptMilliseconds(), platform::HeadlessBackend::kIdlePollLimit);
}

TEST_F(EndOfGameTest, ANewGameStartsAtLevelOneWithTenRobotsAndNoPoints) {
    game.level = 7;
    game.score = 50;
    game.robotCount = 30;
    watchFrames();
    backend.type({kEscape, "n"});
    app::Run run;
    run.game = game;
    EXPECT_FALSE(playOneGame(run));
    ASSERT_FALSE(statusLines().empty());
    EXPECT_EQ(statusLines().front(), "SKARMO  Level: 1 Score: 0");
    EXPECT_EQ(run.game.robotCount, 10);
    int robots = 0;
    for (int x = 1; x <= 80; ++x) {
        for (int y = 1; y <= 58; ++y) {
            robots += run.game.board.at(x, y) == CellKind::Robot ? 1 : 0;
        }
    }
    EXPECT_EQ(robots, 10);
}

TEST_F(EndOfGameTest, ADefeatWithPointsShowsThePictureThenTheTableWithItsLineThenTheQuestion) {
    game.score = 25;
    game.level = 3;
    putPlayer(game, {10, 10});
    putRobots(game, {GridPoint(11, 10)});
    backend.type({"6", "x", "k", "n"});
    const TurnOutcome outcome = runTurnLoop(game);
    ASSERT_EQ(outcome, TurnOutcome::Defeat);
    watchScreensAfterThePicture();
    EXPECT_FALSE(endGame(game, outcome));
    const std::string entry = "Score:         25 Level:   3";
    EXPECT_EQ(stored(), entry + "\r\n");
    const std::string table =
        std::string(33, ' ') + "High Scores\n" + entry + std::string(58, '\n');
    const std::vector<std::string> shown = screens();
    const auto tableAt = std::find(shown.begin(), shown.end(), table);
    ASSERT_NE(tableAt, shown.end()) << "no frame showed the table";
    EXPECT_NE(std::find(tableAt, shown.end(), kQuestionScreen), shown.end())
        << "the question did not follow the table";
    EXPECT_EQ(live().dump(), kQuestionScreen);
}

TEST_F(EndOfGameTest, TheKeysThatCloseThePictureAndTheTableAnswerTheQuestionInTurn) {
    struct Case {
        std::vector<std::string> keys;
        bool again;
    };
    // The picture's key stays queued but does not end the table's wait.
    for (const Case& c : {Case{{"x", "n"}, false}, Case{{"y", "n"}, true}, Case{{"n", "y"}, false},
                          Case{{"x", "x", "y"}, true}}) {
        game.score = 40;
        backend.type(c.keys);
        EXPECT_EQ(endGame(game, TurnOutcome::Defeat), c.again) << c.keys[0] << c.keys[1];
        EXPECT_TRUE(backend.scriptDone());
        while (!platform::pollKey().empty()) {
        }
    }
}

TEST_F(EndOfGameTest, GivingUpNeitherReadsNorWritesTheFileAndShowsNoTable) {
    const std::string lineFeedsOnly = "Score:         90 Level:   9\n";
    folder.write(kHighScoreFile, lineFeedsOnly);
    game.score = 50;
    for (const std::string_view endKey : {kEscape, kClose}) {
        putPlayer(game, {20, 20});
        putRobots(game, {});
        backend.type({endKey, "n"});
        const std::uint64_t frames = backend.frameCount();
        EXPECT_FALSE(endGame(game, runTurnLoop(game)));
        EXPECT_EQ(backend.frameCount(), frames + 4) << "two clears and two prints only";
        EXPECT_EQ(stored(), lineFeedsOnly);
    }
    std::filesystem::remove(folder.path() / kHighScoreFile);
    backend.type({kEscape, "n"});
    app::Run run;
    run.game = game;
    EXPECT_FALSE(playOneGame(run));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(EndOfGameTest, AFullScreenTableStillLeavesTheQuestionOnRowTwo) {
    std::string fiftyNine;
    for (int i = 0; i < 59; ++i) {
        fiftyNine += highScoreEntry(5000 - i, 1) + "\r\n";
    }
    folder.write(kHighScoreFile, fiftyNine);
    watchScreensAfterThePicture();
    backend.type({"x", "x", "n"});
    EXPECT_FALSE(endGame(game, TurnOutcome::Defeat));
    const std::vector<std::string> shown = screens();
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& screen) {
                               return screen.ends_with(highScoreEntry(4942, 1));
                           }),
              shown.end())
        << "the table's last entry never stood on row 60";
    EXPECT_EQ(live().dump(), kQuestionScreen);
}

TEST_F(EndOfGameTest, AVictoryRecordsLevel101) {
    standBelowTheLastExit();
    backend.type({"8", "x", "x", "n"});
    EXPECT_FALSE(endGame(game, runTurnLoop(game)));
    EXPECT_EQ(stored(), "Score:        610 Level: 101\r\n");
}

// What a completed frame of a whole run shows, told apart by a few cells.
enum class Shown { Splash, HelpPage, Board, Question };
// How a board frame draws the cells: the player's figure as "@" among glyphs only, or as
// sprites, which match no glyph.
enum class Look { Glyphs, Sprites, Mixed };

// Filled by watchRun while the run goes on. Each board frame adds one entry to statusLines and one
// to looks, so the same index means the same frame in both.
struct RunRecord {
    // Each screen once, however many frames in a row show it.
    std::vector<Shown> screens;
    // Per board frame.
    std::vector<std::string> statusLines;
    std::vector<Look> looks;
};

// Looks for one fixed text per screen, given as row, column and length; the length must be that of
// the text compared, or the test can never match. Frames that match none, such as the high-score
// table or a screen still being printed, give nullopt.
std::optional<Shown> shownIn(const testing::Screen& screen) {
    if (screen.text(58, 35, 10) == "Brelloquin") {
        return Shown::Splash;
    }
    if (screen.text(40, 1, 33) == " Play ascii [A] or graphical [G]?") {
        return Shown::HelpPage;
    }
    if (screen.text(59, 1, 15) == "SKARMO  Level: ") {
        return Shown::Board;
    }
    if (screen.text(2, 1, 32) == "Do you want to play again? [Y/N]") {
        return Shown::Question;
    }
    return std::nullopt;
}

// Glyphs needs exactly one "@" and no cell that fails to match a character; Sprites needs no "@"
// and at least one such cell. Everything else is Mixed, which no test expects, so a half-changed
// board fails. Only rows 1 to 58 count, as the status line is text in both modes.
Look lookOf(const testing::Screen& screen) {
    int players = 0;
    int unmatched = 0;
    for (int row = 1; row <= 58; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const testing::Cell& cell = screen.cell(row, column);
            players += cell.matched && cell.character == '@' ? 1 : 0;
            unmatched += cell.matched ? 0 : 1;
        }
    }
    if (players == 1 && unmatched == 0) {
        return Look::Glyphs;
    }
    return players == 0 && unmatched > 0 ? Look::Sprites : Look::Mixed;
}

// Frames of a picture being drawn are skipped unread: its first cell is drawn, its last not.
void watchRun(platform::HeadlessBackend& backend, RunRecord& record) {
    // The callback holds a reference to the record, which must live as long as frames are still
    // completed on this backend.
    backend.onFrame([&record](std::uint64_t, const std::uint32_t* pixels) {
        if (testing::pixelAt(pixels, 0, 0) == platform::kWhite &&
            testing::pixelAt(pixels, 639, 479) != platform::kWhite) {
            return;
        }
        const testing::Screen screen(pixels);
        const std::optional<Shown> shown = shownIn(screen);
        // A frame that is not recognised does not end a repetition: a board, an unknown frame and
        // a board again count as one board.
        if (!shown) {
            return;
        }
        if (record.screens.empty() || record.screens.back() != *shown) {
            record.screens.push_back(*shown);
        }
        if (*shown == Shown::Board) {
            std::string line = screen.row(59);
            line.erase(line.find_last_not_of(' ') + 1);
            record.statusLines.push_back(line);
            record.looks.push_back(lookOf(screen));
        }
    });
}

// Whole runs: each passes the splash and the help page and chooses a mode first.
class RunTest : public ::testing::Test {
protected:
    RunTest() : scope(backend) { backend.setClock(1234.5); }

    platform::HeadlessBackend backend;
    platform::BackendScope scope;
    testing::TempFolder folder;
    // Initialised after `folder`, whose path it needs, and destroyed before it.
    testing::WorkingFolder inFolder{folder.path()};
};

// A space leaves the splash without choosing; the page waits for the choice. The replay after
// "y" starts at once, without the opening screens.
TEST_F(RunTest, OpensWithTheSplashAndTheHelpPageOnceAndPlaysUntilTheAnswerIsNo) {
    RunRecord run;
    watchRun(backend, run);
    backend.type({" ", "x", "g", kEscape, "y", "t", kClose, "N"});
    EXPECT_EQ(runSkarmo(), 0);
    EXPECT_EQ(backend.caption(), "Skarmo v0.1.3");
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_EQ(run.screens, (std::vector<Shown>{Shown::Splash, Shown::HelpPage, Shown::Board,
                                               Shown::Question, Shown::Board, Shown::Question}));
    ASSERT_EQ(run.statusLines.size(), 3U);
    EXPECT_EQ(run.statusLines.front(), "SKARMO  Level: 1 Score: 0");
    EXPECT_EQ(testing::Screen(platform::frameBuffer()).row(2).substr(0, 32),
              "Do you want to play again? [Y/N]");
}

// The key that leaves the splash chooses the mode with no further key, and the mode holds
// for the next game.
TEST_F(RunTest, TheChosenModeDrawsEveryBoardOfTheRun) {
    struct Case {
        std::string key;
        Look look;
        std::int32_t asciiMode;
    };
    for (const Case& c : {Case{"a", Look::Glyphs, -1}, Case{"A", Look::Glyphs, -1},
                          Case{"g", Look::Sprites, 0}, Case{"G", Look::Sprites, 0}}) {
        SCOPED_TRACE(c.key);
        platform::HeadlessBackend fresh;
        const platform::BackendScope freshScope(fresh);
        RunRecord run;
        watchRun(fresh, run);
        fresh.type({c.key, "t", kEscape, "y", kEscape, "n"});
        app::Run played;
        EXPECT_EQ(runSkarmo(played), 0);
        EXPECT_TRUE(fresh.scriptDone());
        EXPECT_EQ(played.game.asciiMode, c.asciiMode);
        EXPECT_EQ(run.screens,
                  (std::vector<Shown>{Shown::Splash, Shown::HelpPage, Shown::Board, Shown::Question,
                                      Shown::Board, Shown::Question}));
        EXPECT_EQ(run.looks, std::vector<Look>(3, c.look));
    }
}

// Each screen's text as printed, then the game's own words; the option draws the whole run in
// the high-contrast palette, and a run without it in the game's own.
TEST_F(RunTest, ARunTellsEachScreenInWordsAndTakesTheHighContrastOption) {
    std::vector<std::uint32_t> board;
    backend.onFrame([&](std::uint64_t, const std::uint32_t* pixels) {
        if (testing::Screen(pixels).text(59, 1, 6) == "SKARMO") {
            board.assign(pixels, pixels + 640 * 480);
        }
    });
    backend.type({" ", "a", "s", "e", kEscape, "n"});
    app::Run played;
    played.setup.highContrast = true;
    EXPECT_EQ(runSkarmo(played), 0);
    EXPECT_EQ(played.game.palette, Palette::HighContrast);
    std::vector<std::string> said;
    for (const auto& words : backend.said()) {
        said.push_back(words.text);
    }
    ASSERT_EQ(said.size(), 6U);
    EXPECT_EQ(said[0], "Brelloquin");
    EXPECT_EQ(said[1].rfind("Skarmo\nSkarmo is based on the classic Zundrel game. The goal is", 0),
              0U);
    EXPECT_NE(said[1].find("\nPlay ascii [A] or graphical [G]?"), std::string::npos);
    // The legend says what each glyph and sprite shows, and the reading keys come before the
    // prompt.
    EXPECT_NE(said[1].find("\nAscii: Robot: the letter R. Debri: an asterisk. Exit: a less-than "
                           "sign. Character: an at sign.\nGraphical: Robot: a red robot with "
                           "yellow eyes and hands. Debri: a brown heap of rubble. Exit: a blue "
                           "door with a yellow post. Character: a green figure with a pink head "
                           "and yellow arms.\nWhile you play, the reading keys take no turn: r "
                           "repeats the last turn's words"),
              std::string::npos)
        << said[1];
    EXPECT_EQ(said[2].rfind("Level 1. 10 robots. Nearest: robot ", 0), 0U) << said[2];
    EXPECT_EQ(said[3], "Level 1, score 0.");
    EXPECT_EQ(said[4], "Exit 10 east, 44 north.");
    EXPECT_EQ(said[5], "Do you want to play again? [Y/N]");

    const testing::Screen screen(board);
    int players = 0;
    for (int row = 1; row <= 58; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const testing::Cell& cell = screen.cell(row, column);
            if (cell.matched && cell.character == '@') {
                ++players;
                EXPECT_EQ(cell.foreground & 0xFFFFFF,
                          lookOf(CellKind::Player, Palette::HighContrast)->colour & 0xFFFFFF);
            }
        }
    }
    EXPECT_EQ(players, 1);

    platform::HeadlessBackend plain;
    const platform::BackendScope plainScope(plain);
    plain.type({" ", "a", kEscape, "n"});
    app::Run plainRun;
    EXPECT_EQ(runSkarmo(plainRun), 0);
    EXPECT_EQ(plainRun.game.palette, Palette::Game);
}

TEST_F(RunTest, KeysQueuedWithTheChoiceNeverReachTheFirstGame) {
    RunRecord run;
    watchRun(backend, run);
    for (const char* key : {"a", "8", "8", "t", "6"}) {
        backend.press(key);
    }
    backend.type({kEscape, "n"});
    app::Run played;
    EXPECT_EQ(runSkarmo(played), 0);
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_EQ(played.game.asciiMode, -1);
    EXPECT_EQ(run.statusLines, std::vector<std::string>{"SKARMO  Level: 1 Score: 0"})
        << "a turn was taken";
}

TEST_F(RunTest, SeedsOnceFromTheClockAndTheNextGameGoesOnWithTheSequence) {
    std::vector<std::vector<std::uint32_t>> firstBoards;
    backend.onFrame([&firstBoards](std::uint64_t, const std::uint32_t* pixels) {
        // Only the pictures paint the top-left cell white; their frames are not read.
        if (testing::pixelAt(pixels, 0, 0) != platform::kWhite &&
            testing::Screen(pixels).text(59, 1, 8) == "SKARMO  ") {
            firstBoards.emplace_back(pixels, pixels + 640 * 480);
        }
    });
    backend.type({"g", kEscape, "y", kEscape, "n"});
    ASSERT_EQ(runSkarmo(), 0);
    ASSERT_EQ(firstBoards.size(), 2U);

    platform::HeadlessBackend replay;
    replay.keepFrames();
    const platform::BackendScope replayScope(replay);
    ASSERT_TRUE(platform::openWindow(640, 480));
    Game game;
    game.random.reseed(platform::seedFromClock(1234.5));
    initDirections(game);
    for (const std::vector<std::uint32_t>& shown : firstBoards) {
        game.level = 0;
        game.score = 0;
        game.robotCount = 9;
        newLevel(game);
        drawBoard(game);
        EXPECT_TRUE(replay.completedFrame() == shown);
    }
}

TEST_F(RunTest, AGameOfStepsUpwardIsLostAndShowsTheDefeatPicture) {
    bool sawDefeat = false;
    backend.onFrame([&sawDefeat](std::uint64_t, const std::uint32_t* pixels) {
        const auto colourOf = [pixels](int row, int column) {
            return testing::pixelAt(pixels, (column - 1) * 8, (row - 1) * 8);
        };
        // Row 53, column 27 starts the OVER, in the shadow, where the splash has no black.
        sawDefeat = sawDefeat ||
                    (colourOf(60, 80) == screens::defeatPicture.at(60, 80) &&
                     colourOf(3, 25) == platform::kBlack && colourOf(53, 27) == platform::kBlack &&
                     colourOf(26, 20) == screens::defeatPicture.at(26, 20));
    });
    std::vector<std::string> keys(400, "8");
    keys.insert(keys.begin(), "g");
    keys.emplace_back("n");
    backend.type(keys);
    app::Run played;
    EXPECT_EQ(runSkarmo(played), 0);
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_TRUE(sawDefeat);
    EXPECT_EQ(testing::Screen(platform::frameBuffer()).row(2).substr(0, 32),
              "Do you want to play again? [Y/N]");
    if (played.game.score > 0) {
        EXPECT_EQ(folder.read(kHighScoreFile),
                  highScoreEntry(played.game.score, played.game.level) + "\r\n");
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

// Each turn plays its cues as one sound; a game of steps upward ends in the capture's.
TEST_F(RunTest, EachTurnPlaysItsCuesOnlyWhenSoundIsOn) {
    for (const bool sound : {false, true}) {
        std::vector<std::string> keys(400, "8");
        keys.insert(keys.begin(), "g");
        keys.emplace_back("n");
        backend.type(keys);
        const std::size_t before = backend.played().size();
        RunSetup setup;
        setup.sound = sound;
        EXPECT_EQ(runSkarmo(setup), 0);
        ASSERT_TRUE(backend.scriptDone());
        const std::size_t played = backend.played().size() - before;
        if (!sound) {
            EXPECT_EQ(played, 0U);
            continue;
        }
        // At least the turns up to the top row, at most one a key.
        EXPECT_GE(played, 10U);
        EXPECT_LE(played, 400U);
        EXPECT_EQ(backend.played().back().size(),
                  static_cast<std::size_t>(platform::cueFrames(platform::CueKind::Capture)) * 2);
    }
}

TEST(RunWithoutWindowTest, EndsWithAFailureCode) {
    platform::HeadlessBackend backend(false);
    const platform::BackendScope scope(backend);
    EXPECT_EQ(runSkarmo(), 1);
}

}  // namespace
}  // namespace skarmo::app
