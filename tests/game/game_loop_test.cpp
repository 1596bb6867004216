/*
 * Plays the game through scripted keys and checks the outcome, the frames, the global game state
 * and the high-score file. Tests on the first fixture mostly lay out a small board by hand, call
 * runTurnLoop, and may pass its outcome on to endGame. Tests on the second call runSkarmo and
 * follow a whole run from the splash to the last answer. Keys and frame callbacks must be in place
 * before these calls, because the calls return only when a key or the game itself ends them.
 */
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "game/high_scores.h"
#include "platform/random.h"
#include "screens/pictures.h"
#include "support/game_fixture.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

using testing::put;
using testing::putPlayer;
using testing::putRobots;

const std::string kEscape = "\x1B";
// Special keys are two characters, FF and a code. A hex escape takes in every hex digit that
// follows it, so a code from A to F would need a split literal.
const std::string kClose = "\xFFk";
// A picture completes one frame per cell.
constexpr std::uint64_t kPictureFrames = 80 * 60;

class GameLoopTest : public testing::GameFixture {
protected:
    // Glyph mode lets the tests read frames as text.
    GameLoopTest() { asciiMode = -1; }

    std::vector<std::string> statusLines() const { return statusLines_; }

    // Level 100, 500 points, the exit right above the player and one robot far off: "8" wins.
    static void standBelowTheLastExit() {
        level = 100;
        score = 500;
        // 109 is level plus 9, the same distance as in a new game, which starts from level 0 with
        // 9 robots and has newLevel raise both.
        robotCount = 109;
        putPlayer({10, 10});
        put(CellKind::Exit, {10, 9});
        putRobots({GridPoint(50, 50)});
    }

    // Records the status line of every completed frame.
    void watchFrames() {
        backend.onFrame([this](std::uint64_t, const std::uint32_t* pixels) {
            std::string line = testing::Screen(pixels).row(59);
            // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
            // erased.
            line.erase(line.find_last_not_of(' ') + 1);
            statusLines_.push_back(line);
        });
    }

    // Records, from the frame after the picture's last cell on, the text of every frame.
    void watchScreensAfterThePicture() {
        // The count is taken now, so call this right before endGame: a frame completed in between
        // would shift the limit. The picture's last cell is frame pictureDone itself, which the
        // strict comparison leaves out.
        const std::uint64_t pictureDone = backend.frameCount() + kPictureFrames;
        backend.onFrame([this, pictureDone](std::uint64_t frame, const std::uint32_t* pixels) {
            if (frame > pictureDone) {
                screens_.push_back(testing::Screen(pixels).dump());
            }
        });
    }
    std::vector<std::string> screens() const { return screens_; }

    std::string stored() const { return folder.read(kHighScoreFile); }

    std::vector<std::string> statusLines_;
    std::vector<std::string> screens_;
    // The high-score file goes to a folder of the test's own.
    testing::TempFolder folder;
    // Needs the path of folder, so it must be declared after it; it is then also destroyed first.
    testing::WorkingFolder inFolder{folder.path()};
};

// One line break for the empty first row, the question on row 2, then 58 breaks for rows 3 to 60.
const std::string kQuestionScreen = "\nDo you want to play again? [Y/N]" + std::string(58, '\n');

TEST_F(GameLoopTest, KeysOutsideTheTableTakeNoTurnAndDrawNothing) {
    putPlayer({20, 20});
    putRobots({GridPoint(30, 20)});
    const std::uint64_t frames = backend.frameCount();
    // G, I, O and Q are direct neighbours of the codes H and P, which do step, and "t\xFF" begins
    // with the teleport key, so the whole key has to be compared. Escape ends the loop, which
    // would otherwise go on polling.
    backend.type({"5", "x", "\r", "\xFFG", "\xFFO", "\xFFI", "\xFFQ", "t\xFF", "", kEscape});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Continue);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(roster.at(1).getX(), 30);
    EXPECT_EQ(playerPos.getX(), 20);
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(GameLoopTest, EveryTableKeyStepsInItsDirection) {
    struct Case {
        std::string key;
        int dx;
        int dy;
    };
    const std::vector<Case> cases = {
        {"\xFFH", 0, -1}, {"8", 0, -1}, {"\xFFP", 0, 1}, {"2", 0, 1},  {"\xFFM", 1, 0}, {"6", 1, 0},
        {"\xFFK", -1, 0}, {"4", -1, 0}, {"7", -1, -1},   {"9", 1, -1}, {"1", -1, 1},    {"3", 1, 1},
    };
    for (const Case& c : cases) {
        // The case before has left a player on the board, so it is emptied before the next one is
        // placed.
        board.fill(CellKind::Empty);
        putPlayer({20, 20});
        putRobots({});
        backend.type({c.key, kEscape});
        runTurnLoop();
        EXPECT_EQ(playerPos.getX(), 20 + c.dx) << c.key;
        EXPECT_EQ(playerPos.getY(), 20 + c.dy) << c.key;
    }
}

TEST_F(GameLoopTest, ARefusedStepStillMovesTheRobots) {
    putPlayer({40, 56});
    put(CellKind::Debris, {39, 56});
    putRobots({GridPoint(40, 50)});
    const std::uint64_t frames = backend.frameCount();
    // Both steps are refused, down from y 56 by the lower limit and left by the debris. Each still
    // counts as a turn, so the robot goes from y 50 to 52 and two frames are completed.
    backend.type({"2", "4", kEscape});
    runTurnLoop();
    EXPECT_EQ(playerPos.getY(), 56);
    EXPECT_EQ(playerPos.getX(), 40);
    EXPECT_EQ(roster.at(1).getY(), 52);
    EXPECT_EQ(backend.frameCount(), frames + 2);
    EXPECT_EQ(live().cell(roster.at(1).getY(), roster.at(1).getX()).character, 'R');
}

TEST_F(GameLoopTest, TeleportInEitherCaseIsOneTurnOfPlayerAndRobots) {
    for (const std::string key : {"t", "T"}) {
        // A fixed seed makes the landing cell the same on each run, so the inequality checks below
        // cannot pass one time and fail the next.
        platform::seedRandom(7);
        board.fill(CellKind::Empty);
        putPlayer({20, 20});
        putRobots({GridPoint(60, 40)});
        const std::uint64_t frames = backend.frameCount();
        backend.type({key, kEscape});
        runTurnLoop();
        // Multiplying x by 100 packs both coordinates into one number, 2020 for the start, so a
        // change in either is enough.
        EXPECT_NE(playerPos.getX() * 100 + playerPos.getY(), 20 * 100 + 20) << key;
        EXPECT_EQ(board.at(playerPos.getX(), playerPos.getY()), CellKind::Player) << key;
        EXPECT_EQ(board.at(20, 20), CellKind::Empty) << key;
        EXPECT_NE(roster.at(1).getX() * 100 + roster.at(1).getY(), 60 * 100 + 40) << key;
        EXPECT_EQ(backend.frameCount(), frames + 1) << key;
    }
}

TEST_F(GameLoopTest, TheExitGivesTenPointsAndANewLevelWithoutRobotMoves) {
    putPlayer({10, 10});
    put(CellKind::Exit, {11, 10});
    putRobots({GridPoint(30, 30), GridPoint(31, 30)});
    // The same seed is set again below to lay out the level by hand. Robot moves after newLevel
    // would make the played board differ from that one.
    platform::seedRandom(99);
    backend.type({"6", kEscape});
    watchFrames();
    runTurnLoop();
    // A copy, because newLevel below writes over the global board.
    const Board played = board;
    EXPECT_EQ(score, 10);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 2 Score: 10"});

    platform::seedRandom(99);
    // The values from before the exit was reached: level 1 and the two robots placed above.
    level = 1;
    robotCount = 2;
    newLevel();
    EXPECT_TRUE(board == played) << "the robots moved after the new level was laid out";
}

TEST_F(GameLoopTest, SteppingOntoARobotEndsInDefeatWithoutARedraw) {
    putPlayer({10, 10});
    putRobots({GridPoint(11, 10), GridPoint(30, 30)});
    const std::uint64_t frames = backend.frameCount();
    // The step onto the robot decides the game before anything moves: the player stays at x 10,
    // the second robot at x 30, and no frame follows.
    backend.type({"6", "x"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Defeat);
    EXPECT_EQ(backend.frameCount(), frames);
    EXPECT_EQ(roster.at(2).getX(), 30);
    EXPECT_EQ(playerPos.getX(), 10);
    EXPECT_FALSE(backend.scriptDone()) << "keys after the defeat stay for later";
}

TEST_F(GameLoopTest, ARobotReachingThePlayerEndsTheGameAndLeavesThePreviousFrame) {
    putPlayer({10, 10});
    put(CellKind::Debris, {9, 10});
    putRobots({GridPoint(12, 10)});
    watchFrames();
    // The first "4" is refused by the debris while the robot goes from (12, 10) to (11, 11) and a
    // frame is drawn. On the second the robot reaches the player, which ends the loop before the
    // list or the screen changes, so both still have it at (11, 11).
    backend.type({"4", "4"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Defeat);
    EXPECT_EQ(statusLines().size(), 1U);
    EXPECT_EQ(live().text(10, 9, 2), "*@");
    EXPECT_EQ(roster.at(1).getX(), 11);
    EXPECT_EQ(roster.at(1).getY(), 11);
    EXPECT_EQ(live().cell(11, 11).character, 'R');
}

TEST_F(GameLoopTest, KeysPressedAtOnceAreTakenOnePerPass) {
    putPlayer({20, 20});
    putRobots({});
    // The four keys are queued together. Three steps take x from 20 to 23, and the 4 milliseconds
    // slept match four passes, one for each key.
    for (const char* key : {"6", "6", "6", "\x1B"}) {
        backend.press(key);
    }
    runTurnLoop();
    EXPECT_EQ(playerPos.getX(), 23);
    EXPECT_EQ(backend.sleptMilliseconds(), 4U);
}

TEST_F(GameLoopTest, TheExitOfLevel100WinsWithOneMoreBoardShowingLevel101) {
    standBelowTheLastExit();
    // Compared at the end to show that the win lays out no new level and does not even move the
    // player onto the exit.
    const Board before = board;
    watchFrames();
    backend.type({"8", "x"});
    EXPECT_EQ(runTurnLoop(), TurnOutcome::Victory);
    EXPECT_EQ(score, 610);
    EXPECT_EQ(level, 101);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"SKARMO  Level: 101 Score: 610"});
    EXPECT_TRUE(board == before);
}

TEST_F(GameLoopTest, EscapeOrCloseLeadsToTheQuestionOnAClearedScreen) {
    for (const std::string& endKey : {kEscape, kClose}) {
        putPlayer({20, 20});
        putRobots({});
        drawBoard();
        // The first key ends the turn loop. The next four are no answer, not even Escape or close,
        // and the question goes on until "n".
        backend.type({endKey, kEscape, kClose, "x", "", "n"});
        const TurnOutcome outcome = runTurnLoop();
        EXPECT_EQ(outcome, TurnOutcome::Continue);
        EXPECT_FALSE(endGame(outcome));
        const testing::Screen shown = live();
        EXPECT_EQ(shown.dump(), "\nDo you want to play again? [Y/N]" + std::string(58, '\n'));
        EXPECT_EQ(shown.cell(2, 1).foreground, platform::kWhite);
        EXPECT_EQ(shown.cell(2, 1).background, platform::kBlack);
        EXPECT_TRUE(backend.scriptDone());
    }
}

TEST_F(GameLoopTest, DefeatAndVictoryShowTheirPictureUntilAKeyThatThenAnswers) {
    struct Case {
        TurnOutcome outcome;
        const screens::Picture* picture;
    };
    for (const Case& c : {Case{TurnOutcome::Defeat, &screens::defeatPicture},
                          Case{TurnOutcome::Victory, &screens::victoryPicture}}) {
        const std::uint64_t lastCell = backend.frameCount() + 80 * 60;
        // Stays false if the frame of the last cell never comes. Inside the callback one wrong
        // cell turns it false for the rest of the comparison.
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
        EXPECT_FALSE(endGame(c.outcome));
        // The callback refers to locals of this pass, so it has to go before they do.
        backend.onFrame(nullptr);
        EXPECT_TRUE(shownWhole);
        EXPECT_EQ(live().row(2).substr(0, 32), "Do you want to play again? [Y/N]");
    }
}

TEST_F(GameLoopTest, AKeyPressedWhileThePictureIsDrawnEndsItsWaitAndAnswers) {
    // "y" comes in during the first 100 of the picture's 4800 frames and stays queued. It ends the
    // picture's wait, "x" ends the table's, and the question then takes the "y".
    backend.pressAtFrame(backend.frameCount() + 100, "y");
    backend.type("x");
    EXPECT_TRUE(endGame(TurnOutcome::Defeat));
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(GameLoopTest, GivingUpShowsNoPicture) {
    const std::uint64_t frames = backend.frameCount();
    backend.type("n");
    EXPECT_FALSE(endGame(TurnOutcome::Continue));
    EXPECT_EQ(backend.frameCount(), frames + 4) << "two clears and two prints only";
}

TEST_F(GameLoopTest, TheQuestionTakesEitherCase) {
    struct Case {
        std::string key;
        bool again;
    };
    for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}}) {
        backend.type(c.key);
        EXPECT_EQ(endGame(TurnOutcome::Continue), c.again) << c.key;
    }
}

TEST_F(GameLoopTest, TheQuestionPausesBetweenEmptyPolls) {
    // With no key in the script the backend throws in the end, which stops a question that would
    // otherwise wait forever. The time slept, at least a millisecond for each poll up to the
    // limit, shows that the wait does not spin.
    EXPECT_THROW(endGame(TurnOutcome::Continue), platform::ScriptExhausted);
    EXPECT_GE(backend.sleptMilliseconds(), platform::HeadlessBackend::kIdlePollLimit);
}

TEST_F(GameLoopTest, ANewGameStartsAtLevelOneWithTenRobotsAndNoPoints) {
    // Values as an earlier game could leave them, which playOneGame must replace before its first
    // frame.
    level = 7;
    score = 50;
    robotCount = 30;
    watchFrames();
    backend.type({kEscape, "n"});
    EXPECT_FALSE(playOneGame());
    ASSERT_FALSE(statusLines().empty());
    EXPECT_EQ(statusLines().front(), "SKARMO  Level: 1 Score: 0");
    EXPECT_EQ(robotCount, 10);
    int robots = 0;
    for (int x = 1; x <= 80; ++x) {
        for (int y = 1; y <= 58; ++y) {
            robots += board.at(x, y) == CellKind::Robot ? 1 : 0;
        }
    }
    EXPECT_EQ(robots, 10);
}

TEST_F(GameLoopTest, ADefeatWithPointsShowsThePictureThenTheTableWithItsLineThenTheQuestion) {
    score = 25;
    level = 3;
    putPlayer({10, 10});
    putRobots({GridPoint(11, 10)});
    // "6" runs into the robot, "x" closes the picture, "k" closes the table and "n" answers.
    backend.type({"6", "x", "k", "n"});
    const TurnOutcome outcome = runTurnLoop();
    ASSERT_EQ(outcome, TurnOutcome::Defeat);
    watchScreensAfterThePicture();
    EXPECT_FALSE(endGame(outcome));
    // The score is right-aligned in 11 columns and the level in 4.
    const std::string entry = "Score:         25 Level:   3";
    EXPECT_EQ(stored(), entry + "\r\n");
    // The heading stands on row 1 from column 34 and the entry on row 2; the 58 breaks are the
    // blank rows down to 60.
    const std::string table =
        std::string(33, ' ') + "High Scores\n" + entry + std::string(58, '\n');
    const std::vector<std::string> shown = screens();
    const auto tableAt = std::find(shown.begin(), shown.end(), table);
    ASSERT_NE(tableAt, shown.end()) << "no frame showed the table";
    // The search begins at the table, so a question shown only before it would not pass.
    EXPECT_NE(std::find(tableAt, shown.end(), kQuestionScreen), shown.end())
        << "the question did not follow the table";
    EXPECT_EQ(live().dump(), kQuestionScreen);
}

TEST_F(GameLoopTest, TheKeysThatCloseThePictureAndTheTableAnswerTheQuestionInTurn) {
    struct Case {
        std::vector<std::string> keys;
        bool again;
    };
    // The picture's key stays queued but does not end the table's wait.
    for (const Case& c : {Case{{"x", "n"}, false}, Case{{"y", "n"}, true}, Case{{"n", "y"}, false},
                          Case{{"x", "x", "y"}, true}}) {
        score = 40;
        // In the second case "y" closes the picture and "n" the table; the question then reads the
        // queue from the front and takes "y".
        backend.type(c.keys);
        EXPECT_EQ(endGame(TurnOutcome::Defeat), c.again) << c.keys[0] << c.keys[1];
        EXPECT_TRUE(backend.scriptDone());
        // The "n" of that case is still queued and would close the next picture, so the queue is
        // emptied.
        while (!platform::pollKey().empty()) {
        }
    }
}

TEST_F(GameLoopTest, GivingUpNeitherReadsNorWritesTheFileAndShowsNoTable) {
    // Saved entries end in \r\n, so a file that still has \n alone has not been rewritten.
    const std::string lineFeedsOnly = "Score:         90 Level:   9\n";
    folder.write(kHighScoreFile, lineFeedsOnly);
    // If the list is still empty at the end, the entry in the file was not read.
    highScores.clear();
    score = 50;
    for (const std::string& endKey : {kEscape, kClose}) {
        putPlayer({20, 20});
        putRobots({});
        backend.type({endKey, "n"});
        const std::uint64_t frames = backend.frameCount();
        EXPECT_FALSE(endGame(runTurnLoop()));
        EXPECT_EQ(backend.frameCount(), frames + 4) << "two clears and two prints only";
        EXPECT_EQ(highScores.getCount(), 0);
        EXPECT_EQ(stored(), lineFeedsOnly);
    }
    // Now with no file at all: a whole game that is given up must not create one.
    std::filesystem::remove(folder.path() / kHighScoreFile);
    backend.type({kEscape, "n"});
    EXPECT_FALSE(playOneGame());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(GameLoopTest, AFullScreenTableStillLeavesTheQuestionOnRowTwo) {
    std::string fiftyNine;
    for (int i = 0; i < 59; ++i) {
        // Scores run from 5000 down to 4942. The heading takes row 1, so the 59 entries fill rows
        // 2 to 60.
        fiftyNine += highScoreEntry(5000 - i, 1) + "\r\n";
    }
    folder.write(kHighScoreFile, fiftyNine);
    watchScreensAfterThePicture();
    backend.type({"x", "x", "n"});
    EXPECT_FALSE(endGame(TurnOutcome::Defeat));
    const std::vector<std::string> shown = screens();
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& screen) {
                               // If row 60 were blank the dump would end in a line break, so this
                               // match places the entry on the last row.
                               return screen.ends_with(highScoreEntry(4942, 1));
                           }),
              shown.end())
        << "the table's last entry never stood on row 60";
    EXPECT_EQ(live().dump(), kQuestionScreen);
}

TEST_F(GameLoopTest, AVictoryRecordsLevel101) {
    standBelowTheLastExit();
    // The winning step raises the level before the loop returns, which is why 101 and not 100 is
    // stored.
    backend.type({"8", "x", "x", "n"});
    EXPECT_FALSE(endGame(runTurnLoop()));
    EXPECT_EQ(stored(), "Score:        610 Level: 101\r\n");
}

// What a completed frame of a whole run shows, told apart by a few cells.
enum class Shown { Splash, HelpPage, Board, Question };
// How a board frame draws the cells: the player's figure as "@" among glyphs only, or as
// sprites, which match no glyph.
enum class Look { Glyphs, Sprites, Mixed };

struct RunRecord {
    // Each screen once, however many frames in a row show it.
    std::vector<Shown> screens;
    // Per board frame.
    std::vector<std::string> statusLines;
    std::vector<Look> looks;
};

// Tells the screens apart by text at fixed cells. The length asked for must equal that of the
// literal, or the comparison never matches. A frame that shows none of the texts, such as a
// cleared screen, gives nullopt, and watchRun skips it.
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

// Glyphs needs exactly one "@" and no unmatched cell; Sprites needs no "@" and at least one
// unmatched cell. Everything else is Mixed, a blank board included.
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
    backend.recordCompletedFrames(false);
    // The record is held by reference, so it must live until the last frame of the run.
    backend.onFrame([&record](std::uint64_t, const std::uint32_t* pixels) {
        // Looking at two pixels first saves reading 4800 cells for almost every one of a picture's
        // 4800 frames.
        if (testing::pixelAt(pixels, 0, 0) == platform::kWhite &&
            testing::pixelAt(pixels, 639, 479) != platform::kWhite) {
            return;
        }
        const testing::Screen screen(pixels);
        const std::optional<Shown> shown = shownIn(screen);
        if (!shown) {
            return;
        }
        // Only a change adds an entry, so a screen that returns later is listed a second time.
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
    // No window is opened here, as runSkarmo opens its own. The backend must be declared before
    // the scope that takes it.
    RunTest() : scope(backend) {
        backend.setClock(1234.5);
        asciiMode = 0;
    }
    // The mode is global and outlives the test, so it goes back to sprites for the next one.
    ~RunTest() override { asciiMode = 0; }

    platform::HeadlessBackend backend;
    platform::BackendScope scope;
    testing::TempFolder folder;
    testing::WorkingFolder inFolder{folder.path()};
};

// A space leaves the splash without choosing; the page waits for the choice. The replay after
// "y" starts at once, without the opening screens.
TEST_F(RunTest, OpensWithTheSplashAndTheHelpPageOnceAndPlaysUntilTheAnswerIsNo) {
    RunRecord run;
    watchRun(backend, run);
    // The space leaves the splash, the help page ignores "x", and "g" starts the first game.
    // Escape and "y" lead to the second, where "t" takes one turn before the window is closed and
    // "N" ends the run.
    backend.type({" ", "x", "g", kEscape, "y", "t", kClose, "N"});
    EXPECT_EQ(runSkarmo(0, nullptr), 0);
    EXPECT_EQ(backend.caption(), "Skarmo v0.1.3");
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_EQ(run.screens, (std::vector<Shown>{Shown::Splash, Shown::HelpPage, Shown::Board,
                                               Shown::Question, Shown::Board, Shown::Question}));
    // Three board frames: the start of each game and the teleport turn of the second.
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
        // A new backend for each key, so no keys or frames carry over from the case before.
        platform::HeadlessBackend fresh;
        const platform::BackendScope freshScope(fresh);
        asciiMode = 0;
        RunRecord run;
        watchRun(fresh, run);
        fresh.type({c.key, "t", kEscape, "y", kEscape, "n"});
        EXPECT_EQ(runSkarmo(0, nullptr), 0);
        EXPECT_TRUE(fresh.scriptDone());
        EXPECT_EQ(asciiMode, c.asciiMode);
        EXPECT_EQ(run.screens,
                  (std::vector<Shown>{Shown::Splash, Shown::HelpPage, Shown::Board, Shown::Question,
                                      Shown::Board, Shown::Question}));
        // One frame for the first board, one for the teleport and one for the second game, which
        // is drawn without a new choice.
        EXPECT_EQ(run.looks, std::vector<Look>(3, c.look));
    }
}

TEST_F(RunTest, KeysQueuedWithTheChoiceNeverReachTheFirstGame) {
    RunRecord run;
    watchRun(backend, run);
    // The five keys are queued together. "a" chooses the mode, and the four moves behind it must
    // be dropped before the first turn, while the keys typed below still arrive.
    for (const char* key : {"a", "8", "8", "t", "6"}) {
        backend.press(key);
    }
    backend.type({kEscape, "n"});
    EXPECT_EQ(runSkarmo(0, nullptr), 0);
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_EQ(asciiMode, -1);
    EXPECT_EQ(run.statusLines, std::vector<std::string>{"SKARMO  Level: 1 Score: 0"})
        << "a turn was taken";
}

TEST_F(RunTest, SeedsOnceFromTheClockAndTheNextGameGoesOnWithTheSequence) {
    // Holds copies of whole frames, since the buffer is drawn over later.
    std::vector<std::vector<std::uint32_t>> firstBoards;
    backend.recordCompletedFrames(false);
    backend.onFrame([&firstBoards](std::uint64_t, const std::uint32_t* pixels) {
        // Only the pictures paint the top-left cell white; their frames are not read.
        if (testing::pixelAt(pixels, 0, 0) != platform::kWhite &&
            testing::Screen(pixels).text(59, 1, 8) == "SKARMO  ") {
            firstBoards.emplace_back(pixels, pixels + 640 * 480);
        }
    });
    // Each game is given up at once, so it completes one board frame and no turn uses up random
    // numbers.
    backend.type({"g", kEscape, "y", kEscape, "n"});
    ASSERT_EQ(runSkarmo(0, nullptr), 0);
    ASSERT_EQ(firstBoards.size(), 2U);

    platform::HeadlessBackend replay;
    const platform::BackendScope replayScope(replay);
    ASSERT_TRUE(platform::openWindow(640, 480));
    // The seed is the bit pattern of the clock value, not the value rounded to an integer. It is
    // set once for both boards, so the second one matches only if the run did not seed again.
    platform::seedRandom(std::bit_cast<std::uint64_t>(1234.5));
    initDirections();
    for (const std::vector<std::uint32_t>& shown : firstBoards) {
        // newLevel raises these to level 1 and 10 robots.
        level = 0;
        score = 0;
        robotCount = 9;
        newLevel();
        drawBoard();
        EXPECT_TRUE(replay.completedFrame() == shown);
    }
}

TEST_F(RunTest, AGameOfStepsUpwardIsLostAndShowsTheDefeatPicture) {
    bool sawDefeat = false;
    backend.recordCompletedFrames(false);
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
    // More steps than the game lasts. Those left over close the picture and the table but are no
    // answer, so only the final "n" ends the run.
    std::vector<std::string> keys(400, "8");
    keys.insert(keys.begin(), "g");
    keys.emplace_back("n");
    backend.type(keys);
    EXPECT_EQ(runSkarmo(0, nullptr), 0);
    EXPECT_TRUE(backend.scriptDone());
    EXPECT_TRUE(sawDefeat);
    EXPECT_EQ(testing::Screen(platform::frameBuffer()).row(2).substr(0, 32),
              "Do you want to play again? [Y/N]");
    // The player may or may not pass an exit before the defeat, so both endings are covered.
    // Without points no file may appear.
    if (score > 0) {
        EXPECT_EQ(folder.read(kHighScoreFile), highScoreEntry(score, level) + "\r\n");
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

TEST(RunWithoutWindowTest, EndsWithAFailureCode) {
    // The window cannot be opened, so the run ends with 1 before it needs a key, and none is
    // scripted.
    platform::HeadlessBackend backend(false);
    const platform::BackendScope scope(backend);
    EXPECT_EQ(runSkarmo(0, nullptr), 1);
}

}  // namespace
}  // namespace skarmo::game
