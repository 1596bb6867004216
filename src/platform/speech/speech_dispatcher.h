#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/backend.h"
#include "platform/speech/speaking_backend.h"

namespace skarmo::platform {

// A connection to speech-dispatcher, made as its client library finds the server (and starts
// it where it may). Each message cancels whatever of the last one is still being spoken: the
// words of a turn are stale once the next turn has come. Messages are handed to
// speech-dispatcher on a thread of their own, so that a dispatcher slow to answer never holds
// the game.
class SpeechDispatcher : public Speaker {
public:
    SpeechDispatcher();
    ~SpeechDispatcher() override;
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    bool connected() const;
    void speak(std::string_view words, Urgency urgency) override;
    // As speech-dispatcher last told.
    bool speakingDanger() const override;

private:
    struct Connection;
    static void speakInTurn(const std::shared_ptr<Connection>& connection);

    // Shared with the speaking thread, which may outlive this at the game's end.
    std::shared_ptr<Connection> connection_;
    std::thread speaker_;
};

}  // namespace skarmo::platform
