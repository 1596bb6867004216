/*
 * Checks how printed letters are collected by their place on the grid and handed to the backend as
 * words to say. The table uses ScreenText alone: prints, line ends and clears change its rows, and
 * take returns them as text and resets the changed mark. The fixture goes through the platform
 * instead, where prints gather until the next poll or wait says them once.
 */
#include "platform/screen_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace skarmo::platform {
namespace {

TEST(ScreenTextTest, KeepsTheLettersWhereTheGridPaintsThem) {
    struct Case {
        const char* name;
        void (*print)(ScreenText&);
        std::string lines;
    };
    // Rows are joined in grid order, not print order: "second" is printed first but stands on row
    // 5, below "first" on row 2.
    const Case cases[] = {
        {"rows from the top, trailing spaces dropped, blank rows skipped",
         [](ScreenText& t) {
             t.print(5, 3, "second  ");
             t.print(2, 1, " first");
         },
         "first\nsecond"},
        {"a print over a print",
         [](ScreenText& t) {
             t.print(1, 1, "robots");
             t.print(1, 1, "R");
         },
         "Robots"},
        {"column 80 wraps to the next row", [](ScreenText& t) { t.print(1, 79, "abcd"); },
         "ab\ncd"},
        {"a print from the pending row scrolls first",
         [](ScreenText& t) {
             t.print(1, 1, "gone");
             t.print(2, 1, "kept");
             // Row kTextRows + 1 stands for a scroll still owed, so the rows move up by one before
             // the text lands on the bottom row.
             t.print(kTextRows + 1, 1, "last");
         },
         "kept\nlast"},
        {"a line end from the pending row scrolls",
         [](ScreenText& t) {
             t.print(1, 1, "gone");
             t.print(kTextRows, 1, "bottom");
             t.lineEnd(kTextRows + 1);
         },
         "bottom"},
        {"blocks and other bytes outside ASCII read as spaces",
         [](ScreenText& t) {
             // The literals are split because a hex escape takes in every hex digit that follows,
             // and A and B are hex digits.
             t.print(1, 1,
                     "\xDB\xDB"
                     "A\x01"
                     "B\xFF");
         },
         "A B"},
        {"a clear empties every row",
         [](ScreenText& t) {
             t.print(1, 1, "old");
             t.clear();
         },
         ""},
    };
    for (const Case& c : cases) {
        ScreenText text;
        c.print(text);
        EXPECT_TRUE(text.changed()) << c.name;
        EXPECT_EQ(text.take(), c.lines) << c.name;
        EXPECT_FALSE(text.changed()) << c.name;
    }
}

class PrintedWordsTest : public ::testing::Test {
protected:
    PrintedWordsTest() : scope(backend) {
        EXPECT_TRUE(openWindow(640, 480));
        setTextGrid(80, 60);
    }

    std::vector<std::string> said() const {
        std::vector<std::string> texts;
        for (const HeadlessBackend::Words& words : backend.said()) {
            texts.push_back(words.text);
        }
        return texts;
    }

    HeadlessBackend backend;
    BackendScope scope;
};

TEST_F(PrintedWordsTest, PrintedTextIsSaidOnceAtTheNextPoll) {
    setTextPosition(3, 10);
    print("Do you want");
    printLine(" to play again?");
    print("[Y/N]");
    EXPECT_TRUE(said().empty());
    EXPECT_EQ(pollKey(), "");
    // The two prints on row 3 join into one line, the line end starts the next, and the indent to
    // column 10 is dropped.
    EXPECT_EQ(said(), std::vector<std::string>{"Do you want to play again?\n[Y/N]"});
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(said().size(), 1U);
}

TEST_F(PrintedWordsTest, PrintedTextIsSaidBeforeAWaitForAKey) {
    printLine("High Scores");
    backend.type("x");
    waitForKey();
    EXPECT_EQ(said(), std::vector<std::string>{"High Scores"});
}

TEST_F(PrintedWordsTest, WordsSaidAfterPrintingStandInForThePrintedText) {
    print("SKARMO  Level: 1 Score: 0");
    // Replaces the text gathered so far, so the score line isn't said as well.
    say("Level 1.", Urgency::Assertive);
    EXPECT_EQ(pollKey(), "");
    ASSERT_EQ(backend.said().size(), 1U);
    EXPECT_EQ(backend.said()[0].text, "Level 1.");
    EXPECT_EQ(backend.said()[0].urgency, Urgency::Assertive);
}

TEST_F(PrintedWordsTest, AScreenOfNothingButBlocksSaysNothing) {
    clearScreen();
    // Blocks read as spaces, so the collected text is empty and no words go out.
    print("\xDB\xDB\xDB");
    EXPECT_EQ(pollKey(), "");
    EXPECT_TRUE(said().empty());
}

TEST_F(PrintedWordsTest, AClearedScreenSaysOnlyWhatWasPrintedAfter) {
    printLine("the old screen");
    clearScreen();
    printLine("the new one");
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(said(), std::vector<std::string>{"the new one"});
}

}  // namespace
}  // namespace skarmo::platform
