// When the frame of a turn reaches the window: in the very pass that took the key when the
// last present is at least 10 ms old, and otherwise once those 10 ms are up. The test clock
// moves only with the turn loop's 1 ms pauses, so the times are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/turn_loop.h"
#include "support/game_fixture.h"

namespace skarmo::game {
namespace {

using testing::putPlayer;

class TurnLatencyTest : public testing::GameFixture {
protected:
    TurnLatencyTest() {
        game.asciiMode = -1;
        putPlayer(game, {40, 30});
        drawBoard(game);
        backend.keepFrames();
        backend.onFrame(
            [this](std::uint64_t, const std::uint32_t*) { completedAtMs.push_back(nowMs()); });
        backend.onPresent([this](std::uint64_t) {
            presentedAtMs.push_back(nowMs());
            presentedRows.push_back(testing::Screen(backend.presentedFrame()).row(30));
        });
    }

    // A key that takes no turn, once per pass: the test's way to let milliseconds go by.
    void idleFor(int passes) { backend.type(std::vector<std::string>(passes, "x")); }

    std::int64_t nowMs() { return std::llround(backend.clockSeconds() * 1000.0); }

    std::vector<std::int64_t> completedAtMs;
    std::vector<std::int64_t> presentedAtMs;
    std::vector<std::string> presentedRows;
};

TEST_F(TurnLatencyTest, ATurnIsShownInItsOwnPassOrWhenTenMillisecondsHavePassed) {
    // The first step comes long after the board's present and is shown at once, without a
    // pause between; the second comes a few milliseconds after that present and waits until
    // 10 ms have passed since it.
    idleFor(20);
    backend.type("6");
    idleFor(1);
    backend.type("6");
    idleFor(10);
    backend.type("\x1B");
    EXPECT_EQ(runTurnLoop(game), TurnOutcome::Continue);

    ASSERT_EQ(completedAtMs.size(), 2U);
    ASSERT_EQ(presentedAtMs.size(), 3U);
    const std::int64_t firstKey = completedAtMs[0];
    const std::int64_t secondKey = completedAtMs[1];
    ASSERT_GE(firstKey - presentedAtMs[0], 10);
    EXPECT_EQ(presentedAtMs[1], firstKey);
    ASSERT_LT(secondKey - presentedAtMs[1], 10);
    EXPECT_EQ(presentedAtMs[2], presentedAtMs[1] + 10);
    // Row 30 from column 40: the player one step on, then two.
    EXPECT_EQ(presentedRows[1].substr(39, 3), " @ ");
    EXPECT_EQ(presentedRows[2].substr(39, 4), "  @ ");
}

}  // namespace
}  // namespace skarmo::game
