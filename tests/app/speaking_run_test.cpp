#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "platform/speech/speaking_backend.h"
#include "support/temp_folder.h"

namespace skarmo::platform {
namespace {

class RecordingSpeaker : public Speaker {
public:
    void speak(std::string_view words, Urgency urgency) override {
        static_cast<void>(urgency);
        said.emplace_back(words);
    }
    std::vector<std::string> said;
};

struct Idling {
    std::uint64_t rests = 0;
    std::uint64_t sleptMilliseconds = 0;
    std::vector<std::string> said;
};

// A run that waits at the splash, the mode prompt, the board and the question: the player types
// only once the game is idle there.
Idling idleRun(bool speaking) {
    HeadlessBackend inner;
    inner.setClock(50.0);
    inner.type({" ", "a", "s", keys::kEscape, "n"});
    RecordingSpeaker speaker;
    SpeakingBackend speakingBackend(inner, speaker);
    const testing::TempFolder folder;
    const testing::WorkingFolder inFolder(folder.path());
    {
        const BackendScope scope(speaking ? static_cast<Backend&>(speakingBackend) : inner);
        EXPECT_EQ(app::runSkarmo(), 0);
    }
    EXPECT_TRUE(inner.scriptDone());
    Idling idling{inner.restCount(), inner.sleptMilliseconds(), speaker.said};
    if (!speaking) {
        for (const HeadlessBackend::Words& words : inner.said()) {
            idling.said.push_back(words.text);
        }
    }
    return idling;
}

// Every wait of a speaking run is the inner backend's own rest, as without speech, never a loop
// of 1 ms sleeps in its place; the words go to the speaker alone.
TEST(SpeakingRunTest, RestsAsTheBackendUnderItDoes) {
    const Idling silent = idleRun(false);
    const Idling spoken = idleRun(true);
    EXPECT_GT(silent.rests, 0U);
    EXPECT_EQ(spoken.rests, silent.rests);
    EXPECT_EQ(spoken.sleptMilliseconds, silent.sleptMilliseconds);
    EXPECT_EQ(spoken.said, silent.said);
    EXPECT_FALSE(spoken.said.empty());
}

}  // namespace
}  // namespace skarmo::platform
