#include "platform/speech/speech_dispatcher.h"

#include <libspeechd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

// How long the game's end waits for a message still being handed to speech-dispatcher.
constexpr auto kEndWait = std::chrono::seconds(1);

}  // namespace

// What the game's thread and the speaking thread share. Each call of the client library waits
// for speech-dispatcher's reply, which a dispatcher that cannot open its sound device keeps for
// seconds; the speaking thread waits for it, never the game. Only the newest message is kept:
// each cancels the one before.
struct SpeechDispatcher::Connection {
    explicit Connection(SPDConnection* open) : handle(open) {}
    ~Connection() { spd_close(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    struct Message {
        std::string text;
        Urgency urgency;
    };

    SPDConnection* handle;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Message> waiting;
    bool busy = false;
    bool ending = false;
    // A message of danger handed over and not yet given to speech-dispatcher.
    std::atomic<bool> dangerWaiting{false};
};

void SpeechDispatcher::speakInTurn(const std::shared_ptr<Connection>& connection) {
    std::unique_lock lock(connection->mutex);
    for (;;) {
        connection->changed.wait(lock, [&] { return connection->ending || connection->waiting; });
        if (!connection->waiting) {
            return;
        }
        const Connection::Message message = std::move(*connection->waiting);
        connection->waiting.reset();
        connection->busy = true;
        lock.unlock();
        spd_cancel(connection->handle);
        dangerMessage = 0;
        const int id = spd_say(connection->handle,
                               message.urgency == Urgency::Assertive ? SPD_IMPORTANT : SPD_TEXT,
                               message.text.c_str());
        if (message.urgency == Urgency::Assertive && id > 0) {
            dangerMessage = static_cast<std::size_t>(id);
        }
        lock.lock();
        connection->busy = false;
        if (!connection->waiting) {
            connection->dangerWaiting = false;
        }
        connection->changed.notify_all();
    }
}

SpeechDispatcher::SpeechDispatcher() {
    // Threaded, so that the ends of messages are told.
    if (SPDConnection* open = spd_open("skarmo", "main", nullptr, SPD_MODE_THREADED)) {
        connection_ = std::make_shared<Connection>(open);
        open->callback_end = messageOver;
        open->callback_cancel = messageOver;
        spd_set_notification_on(open, SPD_END);
        spd_set_notification_on(open, SPD_CANCEL);
        speaker_ = std::thread(speakInTurn, connection_);
    }
}

SpeechDispatcher::~SpeechDispatcher() {
    if (!connection_) {
        return;
    }
    std::unique_lock lock(connection_->mutex);
    connection_->ending = true;
    connection_->waiting.reset();
    connection_->changed.notify_all();
    // A dispatcher that never answers keeps the speaking thread in its call: the game ends
    // without it, the connection left to the thread.
    const bool free =
        connection_->changed.wait_for(lock, kEndWait, [&] { return !connection_->busy; });
    lock.unlock();
    if (free) {
        speaker_.join();
    } else {
        speaker_.detach();
    }
}

bool SpeechDispatcher::connected() const {
    return connection_ != nullptr;
}

void SpeechDispatcher::speak(std::string_view words, Urgency urgency) {
    if (!connection_ || words.empty()) {
        return;
    }
    const std::scoped_lock lock(connection_->mutex);
    connection_->waiting = Connection::Message{std::string(words), urgency};
    connection_->dangerWaiting = urgency == Urgency::Assertive;
    connection_->changed.notify_all();
}

bool SpeechDispatcher::speakingDanger() const {
    return (connection_ && connection_->dangerWaiting) || dangerMessage != 0;
}

}  // namespace skarmo::platform
