#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "support/screen_reader.h"

namespace skarmo::platform {
namespace {

class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() : scope(backend) {
        backend.keepFrames();
        EXPECT_TRUE(openWindow(640, 480));
    }

    testing::Screen live() const { return testing::Screen(frameBuffer()); }

    // Declared before the scope, so it is built first and destroyed last, and the scope never
    // outlives the backend it was given.
    HeadlessBackend backend;
    BackendScope scope;
};

TEST(PlatformWindowTest, OnlyTheOneWindowSizeOpens) {
    HeadlessBackend backend;
    const BackendScope scope(backend);
    EXPECT_FALSE(openWindow(800, 600));
    // A refused size leaves no frame buffer, yet a later call with the right size still opens the
    // window.
    EXPECT_EQ(frameBuffer(), nullptr);
    EXPECT_TRUE(openWindow(640, 480));
    ASSERT_NE(frameBuffer(), nullptr);
    EXPECT_EQ(frameWidth(), 640);
}

TEST(PlatformWindowTest, WithoutAWindowNothingIsDrawnAndNothingFails) {
    // This backend refuses even the right size. The text position still advances, by four letters
    // from column 1 to 5, though nothing is drawn.
    HeadlessBackend backend(false);
    const BackendScope scope(backend);
    EXPECT_FALSE(openWindow(640, 480));
    EXPECT_EQ(frameBuffer(), nullptr);
    EXPECT_EQ(frameWidth(), 0);
    setTextGrid(80, 60);
    print("text");
    EXPECT_EQ(textColumn(), 5);
    EXPECT_EQ(backend.frameCount(), 0U);
    EXPECT_EQ(backend.presentCount(), 0U);
}

TEST_F(PlatformTest, StartsWhiteOnOpaqueBlackAndTheGridClears) {
    EXPECT_EQ(foreground(), kWhite);
    EXPECT_EQ(background(), kBlack);
    setColours(kBlack, 0xFF00FF00);
    setTextGrid(80, 60);
    // setTextGrid clears with the background set just before, so a cell that was never printed to
    // shows it.
    EXPECT_EQ(live().cell(30, 40).background, 0xFF00FF00U);
    setCaption("Caption");
    EXPECT_EQ(backend.caption(), "Caption");
}

TEST_F(PlatformTest, APendingScrollShowsAsRow61UntilANewPosition) {
    setTextPosition(60, 75);
    printLine("tail");
    // Four letters from column 75 end at 79, and the line end moves to row 61, one past the grid,
    // where the scroll stays pending. A new position, here clamped from (0, 99) to (1, 80),
    // replaces it.
    EXPECT_EQ(textRow(), 61);
    EXPECT_EQ(textColumn(), 1);
    setTextPosition(0, 99);
    EXPECT_EQ(textRow(), 1);
    EXPECT_EQ(textColumn(), 80);
}

TEST_F(PlatformTest, LocksNestAndOnlyTheOutermostUnlockCompletesAFrame) {
    const std::uint64_t before = backend.frameCount();
    lockScreen();
    print("a");
    lockScreen();
    printLine("b");
    unlockScreen();
    EXPECT_EQ(backend.frameCount(), before);
    EXPECT_TRUE(screenLocked());
    unlockScreen();
    EXPECT_EQ(backend.frameCount(), before + 1);
    EXPECT_EQ(testing::Screen(backend.completedFrame()).text(1, 1, 2), "ab");

    // An unlock without a lock completes no frame and doesn't take the depth below zero, so the
    // next print still completes one at once.
    unlockScreen();
    EXPECT_FALSE(screenLocked());
    print("c");
    EXPECT_EQ(backend.frameCount(), before + 2);
}

TEST_F(PlatformTest, NothingDrawnUnderALockIsPresented) {
    pause(20);
    print("old");
    ASSERT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 3), "old");
    const std::uint64_t presents = backend.presentCount();
    {
        const ScreenLock lock;
        clearScreen();
        print("new");
        // Far more than 10 ms pass here, so it is the lock that holds the frame back.
        pause(50);
        EXPECT_EQ(pollKey(), "");
        EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 3), "old");
        EXPECT_EQ(backend.presentCount(), presents);
    }
    EXPECT_EQ(backend.presentCount(), presents + 1);
    EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 3), "new");
}

TEST_F(PlatformTest, FramesArePresentedAtMostEveryTenMilliseconds) {
    pause(20);
    const std::uint64_t presents = backend.presentCount();
    print("1");
    print("2");
    print("3");
    EXPECT_EQ(backend.presentCount(), presents + 1);
    EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 3), "1  ");
    // The frame isn't due 4 ms after the last present; with 8 more it is 12, and a single present
    // shows both later prints.
    pause(4);
    EXPECT_EQ(backend.presentCount(), presents + 1);
    pause(8);
    EXPECT_EQ(backend.presentCount(), presents + 2);
    EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 3), "123");
}

TEST_F(PlatformTest, AWaitPresentsTheChangedFrameWhileItWaits) {
    pause(20);
    print("a");
    print("b");
    // No key is scripted, so the wait throws, but not before it has presented the pending frame.
    EXPECT_THROW(waitForKey(), ScriptExhausted);
    EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 2), "ab");
}

TEST_F(PlatformTest, PollTakesTheOldestKeyAndTheQueueHoldsFifteen) {
    EXPECT_EQ(pollKey(), "");
    // Sixteen keys go into fifteen places, so a is dropped and b is the oldest left.
    for (char key = 'a'; key < 'a' + 16; ++key) {
        backend.press(std::string(1, key));
    }
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), "c");
}

TEST_F(PlatformTest, AWaitEndsAtOnceOnAKeyThatCameBeforeItAndLeavesItQueued) {
    backend.press("x");
    waitForKey();
    EXPECT_EQ(pollKey(), "x");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(PlatformTest, AKeyAlreadySeenByAWaitDoesNotEndTheNextWait) {
    backend.press("x");
    waitForKey();
    // A wait looks for a key that arrived since the last wait or poll, not for a queue with
    // something in it: x is still queued but already seen.
    EXPECT_THROW(waitForKey(), ScriptExhausted);

    backend.type("y");
    waitForKey();
    EXPECT_EQ(pollKey(), "x");
    EXPECT_EQ(pollKey(), "y");
}

TEST_F(PlatformTest, AKeyQueuedBeforeAPollDoesNotEndALaterWait) {
    backend.press("a");
    backend.press("b");
    // The poll takes a but marks b as seen too, so only a newer key could end the wait.
    EXPECT_EQ(pollKey(), "a");
    EXPECT_THROW(waitForKey(), ScriptExhausted);
    EXPECT_EQ(pollKey(), "b");
}

TEST_F(PlatformTest, AKeyPressedWhileDrawingEndsTheWaitAtOnce) {
    // The key arrives as the second print completes its frame. No poll or wait has seen it since,
    // so the wait below returns without blocking.
    backend.pressAtFrame(backend.frameCount() + 2, "k");
    print("1");
    print("2");
    print("3");
    waitForKey();
    EXPECT_EQ(pollKey(), "k");
}

// A loop that polls until nothing waits, as the discard of leftover keys does, is over before
// a person could type again: the scripted player types only after the game found no key.
TEST_F(PlatformTest, ATypedKeyComesAtThePollAfterOneThatFoundNothing) {
    // type fills the script and press fills the queue, so x comes first though it was given last.
    backend.type({"a", "b"});
    backend.press("x");
    EXPECT_EQ(pollKey(), "x");
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), "");
    waitForKey();
    EXPECT_EQ(pollKey(), "b");
    EXPECT_TRUE(backend.scriptDone());
}

// The sprites of the help page are written this way, after the last print that could show
// them.
TEST_F(PlatformTest, PixelsWrittenThroughTheFrameBufferOutsideALockShowByThemselves) {
    struct Case {
        const char* name;
        void (*show)();
    };
    const Case cases[] = {
        {"poll", [] { pollKey(); }},
        {"pause", [] { pause(1); }},
        {"idle", [] { idle(); }},
        {"wait", [] { EXPECT_THROW(waitForKey(), ScriptExhausted); }},
    };
    std::uint32_t value = 0x00123456;
    for (const Case& c : cases) {
        pause(20);
        const std::uint64_t frames = backend.frameCount();
        const std::uint64_t presents = backend.presentCount();
        frameBuffer()[641] = ++value;
        c.show();
        EXPECT_EQ(backend.frameCount(), frames) << c.name << ": no unlock was needed";
        EXPECT_EQ(backend.presentCount(), presents + 1) << c.name;
        EXPECT_EQ(backend.presentedFrame().at(641), value) << c.name;
    }
}

TEST_F(PlatformTest, FrameBufferWritesShowAtMostEveryTenMilliseconds) {
    pause(20);
    print("a");
    const std::uint64_t presents = backend.presentCount();
    frameBuffer()[0] = 0x00ABCDEF;
    pause(4);
    EXPECT_EQ(backend.presentCount(), presents);
    pause(8);
    EXPECT_EQ(backend.presentCount(), presents + 1);
    EXPECT_EQ(backend.presentedFrame().at(0), 0x00ABCDEFU);
}

TEST_F(PlatformTest, FrameBufferWritesUnderALockWaitForTheUnlock) {
    pause(20);
    const std::uint64_t presents = backend.presentCount();
    {
        const ScreenLock lock;
        frameBuffer()[0] = 0x00ABCDEF;
        pause(50);
        EXPECT_EQ(backend.presentCount(), presents);
    }
    EXPECT_EQ(backend.presentCount(), presents + 1);
    EXPECT_EQ(backend.presentedFrame().at(0), 0x00ABCDEFU);
}

TEST_F(PlatformTest, PausesAdvanceTheTestClockWithoutReadingKeys) {
    backend.setClock(5.0);
    backend.press("a");
    pause(250);
    EXPECT_DOUBLE_EQ(clockSeconds(), 5.25);
    EXPECT_EQ(backend.sleptMilliseconds(), 250U);
    EXPECT_EQ(pollKey(), "a");
}

TEST(PlatformRestTest, OnlyAnIdleRestsAndAPauseKeepsItsLength) {
    struct Case {
        const char* name;
        const char* pressed;
        void (*wait)();
        std::uint64_t rests;
        std::uint64_t slept;
    };
    const Case cases[] = {
        {"a pause of 1 ms after an empty poll", "", [] { pause(1); }, 0, 1},
        {"a pause after a key", "a", [] { pause(1); }, 0, 1},
        {"a longer pause", "", [] { pause(2); }, 0, 2},
        {"an idle after an empty poll", "", [] { idle(); }, 1, 1},
        {"two idles after one poll", "",
         [] {
             idle();
             idle();
         },
         2, 2},
        {"an idle at most 250 ms", "", [] { idleAtMost(250); }, 1, 1},
    };
    for (const Case& c : cases) {
        HeadlessBackend backend;
        const BackendScope scope(backend);
        ASSERT_TRUE(openWindow(640, 480));
        if (*c.pressed != '\0') {
            backend.press(c.pressed);
        }
        EXPECT_EQ(pollKey(), c.pressed) << c.name;
        const std::uint64_t sleptBefore = backend.sleptMilliseconds();
        c.wait();
        EXPECT_EQ(backend.restCount(), c.rests) << c.name;
        EXPECT_EQ(backend.sleptMilliseconds() - sleptBefore, c.slept) << c.name;
    }
}

// The one step of the loops that wait for keys while they draw: a key after 1 ms, none after an
// idle.
TEST(PlatformRestTest, APollAndIdleRestsOnlyWhereNoKeyWaits) {
    struct Case {
        const char* name;
        std::vector<std::string> pressed;
        std::optional<int> idleLimitMs;
        std::vector<std::string> taken;
        // Milliseconds slept from the first pass on, as each pass returned.
        std::vector<std::uint64_t> sleptBy;
        std::uint64_t rests;
        int lastTimeoutMs;
    };
    const Case cases[] = {
        {"no key", {}, std::nullopt, {""}, {1}, 1, -1},
        {"no key, bounded", {}, 40, {""}, {1}, 1, 40},
        {"a bound already past", {}, -5, {""}, {1}, 1, 1},
        {"two keys at once, one a pass",
         {"a", "b"},
         std::nullopt,
         {"a", "b", ""},
         {1, 2, 3},
         1,
         -1},
    };
    for (const Case& c : cases) {
        HeadlessBackend backend;
        const BackendScope scope(backend);
        ASSERT_TRUE(openWindow(640, 480));
        pause(20);
        for (const std::string& key : c.pressed) {
            backend.press(key);
        }
        const std::uint64_t start = backend.sleptMilliseconds();
        std::vector<std::string> taken;
        std::vector<std::uint64_t> slept;
        for (std::size_t i = 0; i < c.taken.size(); ++i) {
            taken.push_back(pollKeyOrIdle(c.idleLimitMs));
            slept.push_back(backend.sleptMilliseconds() - start);
        }
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(slept, c.sleptBy) << c.name;
        EXPECT_EQ(backend.restCount(), c.rests) << c.name;
        EXPECT_EQ(backend.lastRestTimeoutMs(), c.lastTimeoutMs) << c.name;
    }
}

TEST_F(PlatformTest, ARestEndsNoLaterThanThePendingFrameIsDue) {
    pause(20);
    EXPECT_EQ(pollKey(), "");
    idle();
    EXPECT_EQ(backend.lastRestTimeoutMs(), -1) << "nothing to present: only an event ends it";
    print("a");
    const std::uint64_t presents = backend.presentCount();
    print("b");
    pause(4);
    EXPECT_EQ(pollKey(), "");
    idle();
    EXPECT_EQ(backend.lastRestTimeoutMs(), 6);
    EXPECT_EQ(pollKey(), "");
    backend.setClock(clockSeconds() + 0.006);
    idle();
    EXPECT_EQ(backend.presentCount(), presents + 1);
    EXPECT_EQ(testing::Screen(backend.presentedFrame()).text(1, 1, 2), "ab");
}

TEST(PlatformRestTest, AnIdleAtMostEndsByItsBoundOrByThePendingFrameWhicheverIsFirst) {
    struct Case {
        const char* name;
        bool framePending;
        int bound;
        int timeoutMs;
    };
    // The frame printed falls due 10 ms after the last present, which is 4 ms old.
    const Case cases[] = {
        {"nothing to present", false, 250, 250},
        {"the frame due first", true, 250, 6},
        {"the bound first", true, 3, 3},
        {"a bound already past", false, -5, 1},
    };
    for (const Case& c : cases) {
        HeadlessBackend backend;
        const BackendScope scope(backend);
        ASSERT_TRUE(openWindow(640, 480));
        pause(20);
        if (c.framePending) {
            print("a");
            print("b");
        }
        pause(4);
        EXPECT_EQ(pollKey(), "") << c.name;
        idleAtMost(c.bound);
        EXPECT_EQ(backend.restCount(), 1U) << c.name;
        EXPECT_EQ(backend.lastRestTimeoutMs(), c.timeoutMs) << c.name;
    }
}

TEST_F(PlatformTest, EndlessPollingWithNothingLeftToTypeFailsInsteadOfHanging) {
    backend.type("only");
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "only");
    // Single empty polls are allowed, as above, but an unbroken run of them with the script used
    // up ends in the exception, so a loop waiting for a key fails its test.
    EXPECT_THROW(
        for (;;) { pollKey(); }, ScriptExhausted);
}

}  // namespace
}  // namespace skarmo::platform

namespace skarmo::platform {
namespace {

// A game's end is said whole: what comes within its time waits, and then only the newest is
// said; a wait for a key wakes to say it.
TEST_F(PlatformTest, HeldWordsAreNotCutByWhatFollowsWithinTheirTime) {
    backend.setClock(10.0);
    // 39 characters: 2.6 seconds.
    sayAndHold("Caught by a robot. Game over, score 10.", Urgency::Assertive);
    say("first");
    say("second");
    printLine("High Scores");
    EXPECT_EQ(pollKey(), "");
    backend.setClock(12.55);
    EXPECT_EQ(pollKey(), "");
    ASSERT_EQ(backend.said().size(), 1U);
    backend.setClock(12.65);
    EXPECT_EQ(pollKey(), "");
    ASSERT_EQ(backend.said().size(), 2U);
    // The text printed after the held words is newer than they are.
    EXPECT_EQ(backend.said()[1].text, "High Scores");

    sayAndHold("You win!");
    say("the table");
    backend.typeFrom([&]() -> std::string { return backend.said().size() == 4 ? "y" : ""; });
    waitForKey();
    ASSERT_EQ(backend.said().size(), 4U);
    EXPECT_EQ(backend.said()[3].text, "the table");
    // Short words are held a second.
    EXPECT_NEAR(backend.clockSeconds(), 13.65, 0.01);
}

}  // namespace
}  // namespace skarmo::platform
