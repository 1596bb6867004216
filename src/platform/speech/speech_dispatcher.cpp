#include "platform/speech/speech_dispatcher.h"

#include <libspeechd.h>

#include <atomic>
#include <string>

namespace skarmo::platform {
namespace {

// The message of danger being spoken, 0 for none. Speech-dispatcher's client library tells of
// a message's end on a thread of its own, through callbacks that carry no object of ours.
std::atomic<std::size_t> dangerMessage{0};

void messageOver(std::size_t message, std::size_t client, SPDNotificationType type) {
    static_cast<void>(client);
    static_cast<void>(type);
    std::size_t expected = message;
    dangerMessage.compare_exchange_strong(expected, 0);
}

}  // namespace

struct SpeechDispatcher::Connection {
    explicit Connection(SPDConnection* open) : handle(open) {}
    ~Connection() { spd_close(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SPDConnection* handle;
};

SpeechDispatcher::SpeechDispatcher() {
    // Threaded, so that the ends of messages are told.
    if (SPDConnection* open = spd_open("skarmo", "main", nullptr, SPD_MODE_THREADED)) {
        connection_ = std::make_unique<Connection>(open);
        open->callback_end = messageOver;
        open->callback_cancel = messageOver;
        spd_set_notification_on(open, SPD_END);
        spd_set_notification_on(open, SPD_CANCEL);
    }
}

SpeechDispatcher::~SpeechDispatcher() = default;

void SpeechDispatcher::speak(std::string_view words, Urgency urgency) {
    if (!connection_ || words.empty()) {
        return;
    }
    spd_cancel(connection_->handle);
    dangerMessage = 0;
    const std::string text(words);
    const int message =
        spd_say(connection_->handle, urgency == Urgency::Assertive ? SPD_IMPORTANT : SPD_TEXT,
                text.c_str());
    if (urgency == Urgency::Assertive && message > 0) {
        dangerMessage = static_cast<std::size_t>(message);
    }
}

bool SpeechDispatcher::speakingDanger() const {
    return dangerMessage != 0;
}

}  // namespace skarmo::platform
