#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <utility>

namespace skarmo::platform {
HeadlessBackend::HeadlessBackend(bool windowAvailable) : windowAvailable_(windowAvailable) {}

void HeadlessBackend::press(std::string key) {
    arrived_.push_back(std::move(key));
}

void HeadlessBackend::type(std::string key) {
    typed_.push_back(std::move(key));
}

void HeadlessBackend::type(const std::vector<std::string>& keys) {
    typed_.insert(typed_.end(), keys.begin(), keys.end());
}

void HeadlessBackend::pressAtFrame(std::uint64_t frame, std::string key) {
    timed_.push_back(TimedKey{frame, std::move(key)});
}

void HeadlessBackend::typeFrom(std::function<std::string()> typist) {
    typist_ = std::move(typist);
}

void HeadlessBackend::askTypist() {
    // The typist is asked for one key at a time, and only once typed_ is empty, so its keys never
    // overtake scripted ones.
    if (typed_.empty() && typist_) {
        std::string key = typist_();
        if (!key.empty()) {
            typed_.push_back(std::move(key));
        }
    }
}

bool HeadlessBackend::scriptDone() const {
    return arrived_.empty() && typed_.empty() && timed_.empty();
}

const std::vector<std::uint32_t>& HeadlessBackend::completedFrame() const {
    if (!keepFrames_) {
        throw std::logic_error("completedFrame() read without keepFrames()");
    }
    return completedFrame_;
}

const std::vector<std::uint32_t>& HeadlessBackend::presentedFrame() const {
    if (!keepFrames_) {
        throw std::logic_error("presentedFrame() read without keepFrames()");
    }
    return presentedFrame_;
}

void HeadlessBackend::onFrame(std::function<void(std::uint64_t, const std::uint32_t*)> observer) {
    observer_ = std::move(observer);
}

void HeadlessBackend::onPresent(std::function<void(std::uint64_t)> observer) {
    presentObserver_ = std::move(observer);
}

bool HeadlessBackend::openWindow(const FrameBuffer& frame) {
    if (!windowAvailable_) {
        return false;
    }
    frame_ = frame;
    return true;
}

void HeadlessBackend::setCaption(std::string_view caption) {
    caption_ = caption;
}

void HeadlessBackend::present() {
    ++presentCount_;
    if (keepFrames_) {
        presentedFrame_.assign(frame_.pixels, frame_.pixels + frame_.width * frame_.height);
    }
    if (presentObserver_) {
        presentObserver_(presentCount_);
    }
}

void HeadlessBackend::frameCompleted() {
    ++frameCount_;
    if (keepFrames_) {
        completedFrame_.assign(frame_.pixels, frame_.pixels + frame_.width * frame_.height);
    }
    if (observer_) {
        observer_(frameCount_, frame_.pixels);
    }
    // Due keys move to the tail in their scripted order: with keys for frames 5, 3, 5 and frame 5
    // completed, the tail holds the first and third. The match is exact, so a key must name a
    // frame still to come.
    const auto due = std::stable_partition(
        timed_.begin(), timed_.end(), [this](const TimedKey& k) { return k.frame != frameCount_; });
    for (auto it = due; it != timed_.end(); ++it) {
        arrived_.push_back(std::move(it->key));
    }
    timed_.erase(due, timed_.end());
}

void HeadlessBackend::collectKeys(KeyQueue& keys) {
    const std::uint64_t arrivalsBefore = keys.arrivals();
    for (std::string& key : arrived_) {
        keys.push(std::move(key));
    }
    arrived_.clear();
    // The first poll that finds nothing sets foundNoKey_, the next one types a key and clears it,
    // so a loop that drains the queue sees it empty between two typed keys.
    if (!keys.empty()) {
        foundNoKey_ = false;
    } else if (foundNoKey_) {
        askTypist();
        if (!typed_.empty()) {
            keys.push(std::move(typed_.front()));
            typed_.pop_front();
            foundNoKey_ = false;
        }
    } else {
        foundNoKey_ = true;
    }
    // Keys still timed reset the count, since further frames may deliver them; keys still typed
    // neither reset nor raise it. The throw comes at the 100001st idle collection in a row.
    if (keys.arrivals() != arrivalsBefore || !timed_.empty()) {
        idleCollections_ = 0;
    } else if (typed_.empty() && ++idleCollections_ > kIdlePollLimit) {
        throw ScriptExhausted("the game keeps polling for keys, but the test has typed them all");
    }
}

void HeadlessBackend::waitForEvent(int timeoutMs) {
    if (!arrived_.empty()) {
        return;
    }
    askTypist();
    // The key only moves to arrived_, for the next collectKeys() to deliver; another wait before
    // that returns at once by the check above.
    if (!typed_.empty()) {
        arrived_.push_back(std::move(typed_.front()));
        typed_.pop_front();
        return;
    }
    if (timeoutMs < 0) {
        throw ScriptExhausted("the game waits for a key, but the test has typed them all");
    }
    sleepMilliseconds(timeoutMs);
}

void HeadlessBackend::rest(int timeoutMs) {
    ++restCount_;
    lastRestTimeoutMs_ = timeoutMs;
    Backend::rest(timeoutMs);
}

void HeadlessBackend::say(std::string_view words, Urgency urgency) {
    ++sayCount_;
    if (recordWords_) {
        said_.push_back(Words{std::string(words), urgency});
    }
}

void HeadlessBackend::sleepMilliseconds(int milliseconds) {
    // A negative pause counts as 0, so it cannot turn the clock back; 250 ms adds 0.25 to clock_.
    const int slept = std::max(0, milliseconds);
    clock_ += slept / 1000.0;
    sleptMilliseconds_ += static_cast<std::uint64_t>(slept);
}

void HeadlessBackend::playSound(std::span<const std::int16_t> frames) {
    played_.emplace_back(frames.begin(), frames.end());
}

}  // namespace skarmo::platform
