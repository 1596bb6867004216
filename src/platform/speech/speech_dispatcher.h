#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/speech/speaking_backend.h"

namespace skarmo::platform {

// A connection to speech-dispatcher, made as its client library finds the server (and starts
// it where it may). Each message cancels whatever of the last one is still being spoken: the
// words of a turn are stale once the next turn has come.
class SpeechDispatcher : public Speaker {
public:
    SpeechDispatcher();
    ~SpeechDispatcher() override;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    bool connected() const { return connection_ != nullptr; }
    void speak(std::string_view words, Urgency urgency) override;
    // As speech-dispatcher last told.
    bool speakingDanger() const override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace skarmo::platform
