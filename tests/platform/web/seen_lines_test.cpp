#include "platform/web/seen_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarmo::platform {
namespace {

// The page's lines are read as strictly as the server's JSON: a state out of its form is
// no board.
TEST(SeenLinesTest, ReadsThePagesAnswerAndNothingOutOfItsForm) {
    const SeenAnswer played = seenAnswerOfLines(
        "played\n\n4 2 13 given up\n1 1 player\n80 58 robot\n3 4 debris\n"
        "9 9 exit");
    EXPECT_EQ(played.fate, SeenFate::Played);
    EXPECT_EQ(played.state, (SeenState{4,
                                       2,
                                       13,
                                       SeenOutcome::GivenUp,
                                       {{1, 1, SeenKind::Player},
                                        {80, 58, SeenKind::Robot},
                                        {3, 4, SeenKind::Debris},
                                        {9, 9, SeenKind::Exit}}}));
    const SeenAnswer lost = seenAnswerOfLines("lost\nthe server does not answer");
    EXPECT_EQ(lost.fate, SeenFate::Lost);
    EXPECT_EQ(lost.line, "the server does not answer");
    const SeenAnswer refused = seenAnswerOfLines("refused\nturn 5 is next, not turn 7");
    EXPECT_EQ(refused.fate, SeenFate::Refused);
    EXPECT_EQ(refused.line, "turn 5 is next, not turn 7");
    EXPECT_EQ(seenAnswerOfLines("played\n\n0 1 0 playing").fate, SeenFate::Played);
    const std::vector<std::string> unreadable = {
        "",
        "played",
        "maybe\nwhy",
        "played\n\n0 1 0",
        "played\n\n0 1 0 won",
        "played\n\n-1 1 0 playing",
        "played\n\n0 1 x playing",
        "played\n\n0 1 0 playing\n0 1 robot",
        "played\n\n0 1 0 playing\n1 59 robot",
        "played\n\n0 1 0 playing\n1 1 wall",
        "played\n\n0 1 0 playing\n1 1",
        "played\n\n99999999999 1 0 playing",
    };
    for (const std::string& text : unreadable) {
        const SeenAnswer read = seenAnswerOfLines(text);
        EXPECT_EQ(read.fate, SeenFate::Refused) << text;
        EXPECT_EQ(read.line, "the page handed over no answer the game can read") << text;
    }
}

}  // namespace
}  // namespace skarmo::platform
