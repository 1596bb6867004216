#pragma once

#include <memory>
#include <string_view>

#include "platform/backend.h"

namespace skarmo::platform {

// What speaks the game's words.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void speak(std::string_view words, Urgency urgency) = 0;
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
    void say(std::string_view words, Urgency urgency) override { speaker_.speak(words, urgency); }

private:
    Backend& inner_;
    Speaker& speaker_;
};

}  // namespace skarmo::platform
