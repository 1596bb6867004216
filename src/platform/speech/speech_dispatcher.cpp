/*
 * Speaks through one speech-dispatcher connection, opened at construction and closed with the
 * object. If opening fails, connection_ stays null and speak() does nothing.
 */
#include "platform/speech/speech_dispatcher.h"

#include <libspeechd.h>

#include <string>

namespace skarmo::platform {

struct SpeechDispatcher::Connection {
    explicit Connection(SPDConnection* open) : handle(open) {}
    ~Connection() { spd_close(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SPDConnection* handle;
};

SpeechDispatcher::SpeechDispatcher() {
    if (SPDConnection* open = spd_open("skarmo", "main", nullptr, SPD_MODE_SINGLE)) {
        connection_ = std::make_unique<Connection>(open);
    }
}

// Defined here because unique_ptr needs the complete Connection to delete it.
SpeechDispatcher::~SpeechDispatcher() = default;

void SpeechDispatcher::speak(std::string_view words, Urgency urgency) {
    if (!connection_ || words.empty()) {
        return;
    }
    spd_cancel(connection_->handle);
    // A string_view need not end in a NUL, which spd_say needs, so the words are copied.
    const std::string text(words);
    spd_say(connection_->handle, urgency == Urgency::Assertive ? SPD_IMPORTANT : SPD_TEXT,
            text.c_str());
}

}  // namespace skarmo::platform
