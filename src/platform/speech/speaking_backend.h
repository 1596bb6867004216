#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/backend.h"

namespace skarmo::platform {

// What speaks the game's words.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void speak(std::string_view words, Urgency urgency) = 0;
    // Whether the words of a danger are still being spoken.
    virtual bool speakingDanger() const { return false; }
};

// A backend that speaks what the game says through `speaker` and leaves everything else to
// `inner`, its rests too: a speaking game sleeps as long as a silent one.
class SpeakingBackend : public Backend {
public:
    SpeakingBackend(Backend& inner, Speaker& speaker) : inner_(inner), speaker_(speaker) {}

    bool openWindow(const FrameBuffer& frame) override { return inner_.openWindow(frame); }
    void setCaption(std::string_view caption) override { inner_.setCaption(caption); }
    void present() override { inner_.present(); }
    void frameCompleted() override { inner_.frameCompleted(); }
    void collectKeys(KeyQueue& keys) override { inner_.collectKeys(keys); }
    void waitForEvent(int timeoutMs) override { inner_.waitForEvent(timeoutMs); }
    void rest(int timeoutMs) override { inner_.rest(timeoutMs); }
    void sleepMilliseconds(int milliseconds) override { inner_.sleepMilliseconds(milliseconds); }
    double clockSeconds() override { return inner_.clockSeconds(); }
    std::unique_ptr<HeldLock> lockWorkingFolder() override { return inner_.lockWorkingFolder(); }
    // No cue over the words of a danger: what still plays of the last stops as they begin, and
    // none plays until they end.
    void say(std::string_view words, Urgency urgency) override {
        if (urgency == Urgency::Assertive) {
            inner_.playSound({});
        }
        speaker_.speak(words, urgency);
    }
    void playSound(std::span<const std::int16_t> frames) override {
        if (!speaker_.speakingDanger()) {
            inner_.playSound(frames);
        }
    }

private:
    Backend& inner_;
    Speaker& speaker_;
};

}  // namespace skarmo::platform
