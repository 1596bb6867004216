#include "platform/cues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/sound_measure.h"

namespace skarmo::platform {
namespace {

using testing::hear;

std::vector<std::int16_t> soundOf(const Cue& cue) {
    return cueSound({&cue, 1});
}

TEST(CuesTest, EachKindLastsItsOwnLengthAndIsHeardThroughout) {
    const CueKind kinds[] = {CueKind::Step, CueKind::Block,   CueKind::Teleport, CueKind::Debris,
                             CueKind::Exit, CueKind::Capture, CueKind::Danger,   CueKind::NoSpeech};
    for (const CueKind kind : kinds) {
        const std::vector<std::int16_t> sound = soundOf({kind, 0, 1});
        const int frames = cueFrames(kind);
        EXPECT_EQ(sound.size(), static_cast<std::size_t>(frames) * 2);
        // Short enough to sit between two keys, long enough to be heard.
        EXPECT_GE(frames, kSoundRate / 25) << static_cast<int>(kind);
        EXPECT_LE(frames, kSoundRate / 2) << static_cast<int>(kind);
        const testing::Heard heard = hear(sound);
        // The envelope's ends fall below the floor within a few milliseconds.
        EXPECT_LE(heard.firstFrame, static_cast<std::size_t>(kSoundRate / 500));
        EXPECT_GE(heard.frames, static_cast<std::size_t>(frames - kSoundRate / 50));
    }
}

TEST(CuesTest, ThePanSharesTheEnergyBetweenTheChannels) {
    struct Case {
        double pan;
        // The left channel's share of the energy.
        double leftShare;
    };
    const Case cases[] = {{-1, 1}, {-0.5, 0.854}, {0, 0.5}, {0.5, 0.146}, {1, 0}, {3, 0}};
    for (const Case& c : cases) {
        const testing::Heard heard = hear(soundOf({CueKind::Step, c.pan, 1}));
        EXPECT_NEAR(heard.left / (heard.left + heard.right), c.leftShare, 0.01) << c.pan;
    }
    // Equal power: a cue in the middle is as loud as one at a side.
    const testing::Heard middle = hear(soundOf({CueKind::Step, 0, 1}));
    const testing::Heard right = hear(soundOf({CueKind::Step, 1, 1}));
    EXPECT_NEAR(middle.left + middle.right, right.right, right.right * 0.01);
}

TEST(CuesTest, ANearerThingSoundsHigher) {
    // A semitone a step, down to 25 steps.
    EXPECT_DOUBLE_EQ(cuePitch(1), 1);
    EXPECT_DOUBLE_EQ(cuePitch(13), 0.5);
    EXPECT_DOUBLE_EQ(cuePitch(25), 0.25);
    EXPECT_DOUBLE_EQ(cuePitch(80), 0.25);
    EXPECT_DOUBLE_EQ(cuePitch(0), 1);
    std::size_t nearer = 0;
    for (const std::int32_t distance : {1, 2, 5, 13, 25}) {
        const testing::Heard heard = hear(soundOf({CueKind::Step, 0, distance}));
        // 880 Hz a step away crosses zero twice a period.
        const double expected = 2 * 880 * cuePitch(distance) * heard.frames / kSoundRate;
        EXPECT_NEAR(static_cast<double>(heard.zeroCrossings), expected, 3) << distance;
        if (nearer > 0) {
            EXPECT_LT(heard.zeroCrossings, nearer) << distance;
        }
        nearer = heard.zeroCrossings;
    }
}

TEST(CuesTest, CuesFollowOneAnotherWithAGap) {
    const std::vector<Cue> cues = {{CueKind::Danger, -1, 1}, {CueKind::Step, 1, 4}};
    const std::vector<std::int16_t> sound = cueSound(cues);
    const int danger = cueFrames(CueKind::Danger);
    const int step = cueFrames(CueKind::Step);
    ASSERT_EQ(sound.size(), static_cast<std::size_t>(danger + kCueGapFrames + step) * 2);
    const std::span<const std::int16_t> all(sound);
    const testing::Heard first = hear(all.first(static_cast<std::size_t>(danger) * 2));
    const testing::Heard gap = hear(all.subspan(static_cast<std::size_t>(danger) * 2,
                                                static_cast<std::size_t>(kCueGapFrames) * 2));
    const testing::Heard second =
        hear(all.subspan(static_cast<std::size_t>(danger + kCueGapFrames) * 2));
    EXPECT_GT(first.left, 0);
    EXPECT_EQ(first.right, 0);
    EXPECT_EQ(gap.frames, 0U);
    EXPECT_EQ(second.left, 0);
    EXPECT_GT(second.right, 0);
    EXPECT_TRUE(cueSound({}).empty());
}

TEST(CuesTest, StaysWellBelowFullScale) {
    const CueKind kinds[] = {CueKind::Step, CueKind::Block, CueKind::Danger, CueKind::NoSpeech};
    for (const CueKind kind : kinds) {
        int peak = 0;
        for (const std::int16_t sample : soundOf({kind, 0, 1})) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(peak, 2000);
        EXPECT_LT(peak, 32767 / 2);
    }
}

}  // namespace
}  // namespace skarmo::platform
