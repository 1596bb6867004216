#include "platform/pad_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/key_texts.h"

namespace skarmo::platform {
namespace {

// Feeds states to a PadInput at given times and gathers the keys it gives.
class PadFixture {
public:
    // Empties the queue after the update, so the result holds just the keys this state caused,
    // while the PadInput keeps its memory from call to call.
    std::vector<std::string> at(std::uint64_t nowMs, const PadState& state) {
        input_.update(state, nowMs, queue_);
        std::vector<std::string> keys;
        while (auto key = queue_.take()) {
            keys.push_back(*key);
        }
        return keys;
    }

private:
    PadInput input_;
    KeyQueue queue_;
};

PadState pressed(std::initializer_list<PadButton> buttons) {
    PadState state;
    for (const PadButton button : buttons) {
        state.press(button);
    }
    return state;
}

// x grows to the right and y grows downwards, so (0, -1) is up.
PadState stick(double x, double y) {
    PadState state;
    state.stickX = x;
    state.stickY = y;
    return state;
}

using Keys = std::vector<std::string>;
const PadState kNothing{};

TEST(PadInputTest, EachButtonOfTheTableGivesItsKeyOnceAPress) {
    for (const PadAction& action : kPadActions) {
        SCOPED_TRACE(std::string(action.label));
        PadFixture pad;
        const PadState down = pressed({action.button});
        EXPECT_EQ(pad.at(1000, down),
                  (action.holdMs == 0 ? Keys{std::string(action.key)} : Keys{}));
        // A hold counts from the update that first saw the button and is complete at exactly
        // holdMs. For a button without a hold this is the same moment again, and nothing more
        // comes.
        EXPECT_EQ(pad.at(1000 + action.holdMs, down),
                  (action.holdMs == 0 ? Keys{} : Keys{std::string(action.key)}));
        EXPECT_EQ(pad.at(5000, down), Keys{}) << "a held button repeats";
        EXPECT_EQ(pad.at(5010, kNothing), Keys{});
        // After the release a button starts afresh: one without a hold gives its key again, one
        // with a hold is only beginning its new wait.
        EXPECT_EQ(pad.at(5020 + action.holdMs, down).size(), action.holdMs == 0 ? 1U : 0U);
    }
}

TEST(PadInputTest, EveryActionHasAButtonOfItsOwnAndTheGameKnowsItsKey) {
    for (std::size_t i = 0; i < kPadActions.size(); ++i) {
        for (std::size_t j = i + 1; j < kPadActions.size(); ++j) {
            EXPECT_NE(kPadActions.at(i).button, kPadActions.at(j).button);
            EXPECT_NE(kPadActions.at(i).key, kPadActions.at(j).key);
        }
    }
}

TEST(PadInputTest, WithTheShoulderHeldTheFaceButtonsGiveTheReadingKeys) {
    for (const PadAction& reading : kPadReadings) {
        SCOPED_TRACE(std::string(reading.label));
        PadFixture pad;
        EXPECT_EQ(pad.at(1000, pressed({kReadingShoulder})), Keys{"g"});
        EXPECT_EQ(pad.at(1100, pressed({kReadingShoulder, reading.button})),
                  Keys{std::string(reading.key)});
        EXPECT_EQ(pad.at(1200, pressed({kReadingShoulder, reading.button})), Keys{})
            << "a held button repeats";
        EXPECT_EQ(pad.at(1300, pressed({kReadingShoulder})), Keys{});
        // Let go of the shoulder, and the button is its own again.
        EXPECT_EQ(pad.at(1400, kNothing), Keys{});
        const auto own =
            std::find_if(kPadActions.begin(), kPadActions.end(),
                         [&](const PadAction& a) { return a.button == reading.button; });
        ASSERT_NE(own, kPadActions.end());
        EXPECT_EQ(pad.at(1500, pressed({reading.button})), Keys{std::string(own->key)});
    }
}

TEST(PadInputTest, WithTheShoulderHeldTheDpadMovesTheReviewCursor) {
    struct Case {
        PadButton direction;
        std::string key;
    };
    for (const Case& c : {Case{PadButton::DpadUp, "i"}, Case{PadButton::DpadDown, "m"},
                          Case{PadButton::DpadLeft, "j"}, Case{PadButton::DpadRight, "k"}}) {
        SCOPED_TRACE(c.key);
        PadFixture pad;
        EXPECT_EQ(pad.at(1000, pressed({kReadingShoulder})), Keys{"g"});
        EXPECT_EQ(pad.at(1010, pressed({kReadingShoulder, c.direction})), Keys{c.key});
        EXPECT_EQ(pad.at(1200, pressed({kReadingShoulder, c.direction})), Keys{});
        EXPECT_EQ(pad.at(1210, pressed({kReadingShoulder})), Keys{}) << "the release steps";
        // Without the shoulder the D-pad steps again.
        EXPECT_EQ(pad.at(1300, kNothing), Keys{});
        EXPECT_EQ(pad.at(1310, pressed({c.direction})), Keys{});
        EXPECT_EQ(pad.at(1320, kNothing).size(), 1U);
    }
}

TEST(PadInputTest, TheGiveUpButtonWantsHalfASecond) {
    PadFixture pad;
    const PadState back = pressed({PadButton::Back});
    EXPECT_EQ(pad.at(0, back), Keys{});
    EXPECT_EQ(pad.at(499, back), Keys{});
    EXPECT_EQ(pad.at(499, kNothing), Keys{}) << "a short press gives up";
    // The release at 499 dropped the first hold, so this one runs from 600 and is complete at
    // 1100.
    EXPECT_EQ(pad.at(600, back), Keys{});
    EXPECT_EQ(pad.at(1099, back), Keys{}) << "the time counts from the second press";
    EXPECT_EQ(pad.at(1100, back), Keys{keys::kEscape});
}

TEST(PadInputTest, TheStickGivesTheNearestOfEightDirectionsOutsideItsDeadZone) {
    struct Case {
        double x;
        double y;
        const char* key;
    };
    // Neighbouring directions meet at 22.5 degrees, halfway between axis and diagonal: 0.375 /
    // 0.927 is the tangent of 22 degrees and 0.391 / 0.920 that of 23.
    const Case cases[] = {
        {0.0, -1.0, keys::kUp},
        {0.0, 1.0, keys::kDown},
        {-1.0, 0.0, keys::kLeft},
        {1.0, 0.0, keys::kRight},
        {-0.7, -0.7, "7"},
        {0.7, -0.7, "9"},
        {-0.7, 0.7, "1"},
        {0.7, 0.7, "3"},
        // 22 degrees off the axis is still the axis; 23 is the diagonal.
        {0.927, -0.375, keys::kRight},
        {0.920, -0.391, "9"},
        // Just outside the dead zone, and the far corner past the travel of one axis.
        {0.26, 0.0, keys::kRight},
        {-1.0, 1.0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Each case needs a new pad, since a stick still held out gives no second step.
        PadFixture pad;
        EXPECT_EQ(pad.at(0, stick(c.x, c.y)), Keys{c.key});
    }
    PadFixture pad;
    EXPECT_EQ(pad.at(0, stick(0.25, 0.0)), Keys{}) << "the edge of the dead zone";
    // Both axes are off centre, but the length is about 0.24, still below 0.25.
    EXPECT_EQ(pad.at(0, stick(0.17, -0.17)), Keys{});
}

TEST(PadInputTest, AHeldStickGivesOneStepUntilItComesBack) {
    PadFixture pad;
    EXPECT_EQ(pad.at(0, stick(1.0, 0.0)), Keys{keys::kRight});
    EXPECT_EQ(pad.at(10, stick(1.0, 0.0)), Keys{});
    EXPECT_EQ(pad.at(5000, stick(0.7, 0.7)), Keys{}) << "rolled round without coming back";
    EXPECT_EQ(pad.at(5010, stick(0.1, 0.0)), Keys{});
    EXPECT_EQ(pad.at(5020, stick(0.0, 1.0)), Keys{keys::kDown});
}

TEST(PadInputTest, TwoDpadDirectionsWithinTheWindowGiveTheDiagonal) {
    struct Case {
        const char* what;
        PadButton first;
        PadButton second;
        std::uint64_t gapMs;
        Keys keys;
    };
    // The window is 80 ms without its end: a gap of 79 joins, while at 80 the first direction goes
    // out alone and the second gives nothing, even when held.
    const Case cases[] = {
        {"up, then left", PadButton::DpadUp, PadButton::DpadLeft, 40, {"7"}},
        {"right, then up", PadButton::DpadRight, PadButton::DpadUp, 79, {"9"}},
        {"down and left together", PadButton::DpadDown, PadButton::DpadLeft, 0, {"1"}},
        {"down, then right", PadButton::DpadDown, PadButton::DpadRight, 10, {"3"}},
        {"too late for a diagonal", PadButton::DpadUp, PadButton::DpadRight, 80, {keys::kUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PadFixture pad;
        // Keys are gathered from the first press through a long hold to the release, so a single
        // step given besides the diagonal would show up as an extra key.
        Keys got = pad.at(100, pressed({c.first}));
        for (const auto& key : pad.at(100 + c.gapMs, pressed({c.first, c.second}))) {
            got.push_back(key);
        }
        for (const auto& key : pad.at(2000, pressed({c.first, c.second}))) {
            got.push_back(key);
        }
        for (const auto& key : pad.at(2010, kNothing)) {
            got.push_back(key);
        }
        EXPECT_EQ(got, c.keys);
    }
}

TEST(PadInputTest, ALoneDpadDirectionWaitsForTheWindowOrItsRelease) {
    PadFixture pad;
    const PadState up = pressed({PadButton::DpadUp});
    EXPECT_EQ(pad.at(0, up), Keys{});
    EXPECT_EQ(pad.at(79, up), Keys{});
    EXPECT_EQ(pad.at(80, up), Keys{keys::kUp});
    EXPECT_EQ(pad.at(3000, up), Keys{}) << "a held direction repeats";
    EXPECT_EQ(pad.at(3010, kNothing), Keys{}) << "the release of a spent press steps again";

    const PadState left = pressed({PadButton::DpadLeft});
    EXPECT_EQ(pad.at(4000, left), Keys{});
    // A release inside the window sends the step at once, so a quick tap isn't lost.
    EXPECT_EQ(pad.at(4030, kNothing), Keys{keys::kLeft});
    EXPECT_EQ(pad.at(4040, left), Keys{});
    EXPECT_EQ(pad.at(4050, kNothing), Keys{keys::kLeft}) << "a quick second tap";
}

}  // namespace
}  // namespace skarmo::platform
