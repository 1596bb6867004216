#include "platform/speech/speaking_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace skarmo::platform {
namespace {

// Speaks nothing; says a danger is being spoken while the test holds it so.
class HeldSpeaker : public Speaker {
public:
    void speak(std::string_view words, Urgency urgency) override {
        static_cast<void>(words);
        danger = urgency == Urgency::Assertive;
    }
    bool speakingDanger() const override { return danger; }
    bool danger = false;
};

// No cue over a danger's words: the one playing stops as they begin, none plays until they
// have ended, and polite words let cues play over them.
TEST(SpeakingBackendTest, NoCueOverTheWordsOfADanger) {
    HeadlessBackend inner;
    HeldSpeaker speaker;
    SpeakingBackend speaking(inner, speaker);
    const std::vector<std::int16_t> cue = {1, 2, 3, 4};

    speaking.say("Nearest: robot east, 4 steps.", Urgency::Polite);
    speaking.playSound(cue);
    ASSERT_EQ(inner.played().size(), 1U);

    speaking.say("Danger: robot east.", Urgency::Assertive);
    ASSERT_EQ(inner.played().size(), 2U);
    EXPECT_TRUE(inner.played().back().empty());
    speaking.playSound(cue);
    EXPECT_EQ(inner.played().size(), 2U);

    speaker.danger = false;
    speaking.playSound(cue);
    ASSERT_EQ(inner.played().size(), 3U);
    EXPECT_EQ(inner.played().back(), cue);
}

}  // namespace
}  // namespace skarmo::platform
