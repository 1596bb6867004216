#include "platform/net/contest_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarmo::platform {
namespace {

// The state of an answer is taken only in the form the server gives it; anything else is no
// state, never a board made up from part of it.
TEST(ContestClientTest, ReadsTheStateOfAnAnswerInTheServersFormOnly) {
    const std::string game =
        R"({"game":"g1","state":{"turn":3,"level":2,"score":11,"outcome":"given up","cells":[)"
        R"({"x":1,"y":1,"kind":"player"},{"x":80,"y":58,"kind":"robot"},)"
        R"({"x":40,"y":2,"kind":"debris"},{"x":7,"y":9,"kind":"exit"}]}})";
    const std::optional<SeenState> read = seenStateOfAnswer(game);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (SeenState{3,
                                2,
                                11,
                                SeenOutcome::GivenUp,
                                {{1, 1, SeenKind::Player},
                                 {80, 58, SeenKind::Robot},
                                 {40, 2, SeenKind::Debris},
                                 {7, 9, SeenKind::Exit}}}));
    const auto withState = [](const std::string& state) { return R"({"state":)" + state + "}"; };
    const std::string empty = R"("turn":0,"level":1,"score":0,"outcome":"playing")";
    EXPECT_TRUE(seenStateOfAnswer(withState("{" + empty + R"(,"cells":[]})")));
    std::string tooMany = "{" + empty + R"(,"cells":[)";
    for (int i = 0; i <= 80 * 58; ++i) {
        tooMany += std::string(i == 0 ? "" : ",") + R"({"x":1,"y":1,"kind":"debris"})";
    }
    tooMany += "]}";
    const std::vector<std::string> refused = {
        "",
        "[]",
        R"({"state":null})",
        withState("{" + empty + "}"),
        withState(R"({"turn":0,"level":1,"score":0,"outcome":"won","cells":[]})"),
        withState(R"({"turn":-1,"level":1,"score":0,"outcome":"playing","cells":[]})"),
        withState(R"({"turn":0,"level":1,"score":1.5,"outcome":"playing","cells":[]})"),
        withState(R"({"turn":0,"level":1,"score":4294967296,"outcome":"playing","cells":[]})"),
        withState("{" + empty + R"(,"cells":[{"x":0,"y":1,"kind":"robot"}]})"),
        withState("{" + empty + R"(,"cells":[{"x":81,"y":1,"kind":"robot"}]})"),
        withState("{" + empty + R"(,"cells":[{"x":1,"y":59,"kind":"robot"}]})"),
        withState("{" + empty + R"(,"cells":[{"x":1,"y":1,"kind":"wall"}]})"),
        withState("{" + empty + R"(,"cells":[{"x":"1","y":1,"kind":"robot"}]})"),
        withState("{" + empty + R"(,"cells":[7]})"),
        withState(tooMany),
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(seenStateOfAnswer(text)) << text.substr(0, 120);
    }
}

// Which answers are sent again: none came, the server is busy or asks for a slower client; all
// other statuses but the one of success are the server's refusal.
TEST(ContestClientTest, SendsAgainOnlyWhatWasLostOrPutOff) {
    struct Case {
        long status;
        SeenFate fate;
    };
    for (const Case& c : std::vector<Case>{{200, SeenFate::Played},
                                           {201, SeenFate::Played},
                                           {204, SeenFate::Played},
                                           {302, SeenFate::Refused},
                                           {0, SeenFate::Lost},
                                           {429, SeenFate::Lost},
                                           {500, SeenFate::Lost},
                                           {503, SeenFate::Lost},
                                           {400, SeenFate::Refused},
                                           {403, SeenFate::Refused},
                                           {404, SeenFate::Refused},
                                           {409, SeenFate::Refused}}) {
        EXPECT_EQ(fateOfStatus(c.status), c.fate) << c.status;
    }
}

}  // namespace
}  // namespace skarmo::platform
