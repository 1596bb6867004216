#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace skarmo::platform {

// A connection to speech-dispatcher, made as its client library finds the server (and starts
// it where it may). Each message cancels whatever of the last one is still being spoken: the
// words of a turn are stale once the next turn has come.
class SpeechDispatcher {
public:
    SpeechDispatcher();
    ~SpeechDispatcher();
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    bool connected() const { return connection_ != nullptr; }
    void speak(std::string_view words, Urgency urgency);
    // Whether a message of danger is still being spoken, as speech-dispatcher last told.
    bool speakingDanger() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// A backend that speaks what the game says through `speech` and leaves everything else to
// `inner`.
class SpeakingBackend : public Backend {
public:
    SpeakingBackend(Backend& inner, SpeechDispatcher& speech) : inner_(inner), speech_(speech) {}

    bool openWindow(const FrameBuffer& frame) override { return inner_.openWindow(frame); }
    void setCaption(std::string_view caption) override { inner_.setCaption(caption); }
    void present() override { inner_.present(); }
    void frameCompleted() override { inner_.frameCompleted(); }
    void collectKeys(KeyQueue& keys) override { inner_.collectKeys(keys); }
    void waitForEvent(int timeoutMs) override { inner_.waitForEvent(timeoutMs); }
    void sleepMilliseconds(int milliseconds) override { inner_.sleepMilliseconds(milliseconds); }
    double clockSeconds() override { return inner_.clockSeconds(); }
    std::unique_ptr<HeldLock> lockWorkingFolder() override { return inner_.lockWorkingFolder(); }
    // No cue over the words of a danger: what still plays of the last stops as they begin, and
    // none plays until they end.
    void say(std::string_view words, Urgency urgency) override {
        if (urgency == Urgency::Assertive) {
            inner_.playSound({});
        }
        speech_.speak(words, urgency);
    }
    void playSound(std::span<const std::int16_t> frames) override {
        if (!speech_.speakingDanger()) {
            inner_.playSound(frames);
        }
    }

private:
    Backend& inner_;
    SpeechDispatcher& speech_;
};

}  // namespace skarmo::platform
