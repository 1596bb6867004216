#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace skarmo::platform {

// Thrown when the game waits for a key that the test never scripted, so that a test fails
// with a message instead of hanging.
class ScriptExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A backend for tests: the frame buffer stays in memory, keys come from a script, pauses
// advance a clock that the test owns, and every completed frame and present is counted.
class HeadlessBackend : public Backend {
public:
    // Polls in a row that find nothing, with nothing left to type, before the game is taken
    // to be stuck and ScriptExhausted is thrown.
    static constexpr std::uint64_t kIdlePollLimit = 100000;

    // Whether openWindow succeeds; a failing window leaves the game without a frame buffer.
    explicit HeadlessBackend(bool windowAvailable = true);

    // The key arrives now: the next key collection delivers it.
    void press(std::string key);
    // The player types `key` once the game is idle: at a wait with no key queued, or at the
    // poll after one that found no key (a loop that polls until the queue is empty ends
    // before the player types again). Scripted keys arrive one at a time, in order.
    void type(std::string key);
    void type(const std::vector<std::string>& keys);
    void type(std::initializer_list<std::string_view> keys) {
        type(std::vector<std::string>(keys.begin(), keys.end()));
    }
    // The key arrives the moment the `frame`-th frame (counted from 1) is completed, that is
    // while the game is still drawing.
    void pressAtFrame(std::uint64_t frame, std::string key);
    // Once the typed keys are used up, the player types whatever `typist` returns each time the
    // game is idle, as type() would; an empty text types nothing. For runs too long to script.
    void typeFrom(std::function<std::string()> typist);
    bool scriptDone() const;

    // Outermost unlocks so far, and presents so far.
    std::uint64_t frameCount() const { return frameCount_; }
    std::uint64_t presentCount() const { return presentCount_; }
    // From now on, copies the frame buffer at every completed frame and at every present, which
    // otherwise cost a run of many frames most of its time (a picture completes 4800).
    void keepFrames() { keepFrames_ = true; }
    // The frame buffer as it stood at the last completed frame, and as the last present showed
    // it: what a window shows. Only after keepFrames(); before it they throw std::logic_error.
    const std::vector<std::uint32_t>& completedFrame() const;
    const std::vector<std::uint32_t>& presentedFrame() const;
    // Called at every completed frame with its number and the pixels.
    void onFrame(std::function<void(std::uint64_t, const std::uint32_t*)> observer);
    // Called at every present with its number, once presentedFrame() holds what it showed.
    void onPresent(std::function<void(std::uint64_t)> observer);

    // Everything said so far, in order (kept only while recording is on, as it is by default),
    // and how many messages were said.
    struct Words {
        std::string text;
        Urgency urgency;
    };
    const std::vector<Words>& said() const { return said_; }
    std::uint64_t sayCount() const { return sayCount_; }
    void recordWords(bool record) { recordWords_ = record; }

    // Every sound played so far, in order.
    const std::vector<std::vector<std::int16_t>>& played() const { return played_; }

    bool windowOpen() const { return frame_.pixels != nullptr; }
    const std::string& caption() const { return caption_; }

    void setClock(double seconds) { clock_ = seconds; }
    // How many rests the game took, and the time-out the last of them was given; each rest
    // passes as the 1 ms pause it stands for.
    std::uint64_t restCount() const { return restCount_; }
    int lastRestTimeoutMs() const { return lastRestTimeoutMs_; }
    // How many milliseconds of pauses and timed waits have passed.
    std::uint64_t sleptMilliseconds() const { return sleptMilliseconds_; }

    bool openWindow(const FrameBuffer& frame) override;
    void setCaption(std::string_view caption) override;
    void present() override;
    void frameCompleted() override;
    void collectKeys(KeyQueue& keys) override;
    void waitForEvent(int timeoutMs) override;
    void rest(int timeoutMs) override;
    void sleepMilliseconds(int milliseconds) override;
    double clockSeconds() override { return clock_; }
    void say(std::string_view words, Urgency urgency) override;
    void playSound(std::span<const std::int16_t> frames) override;

private:
    // Asks the typist for a key when nothing else is left to type.
    void askTypist();

    struct TimedKey {
        std::uint64_t frame;
        std::string key;
    };

    bool windowAvailable_;
    FrameBuffer frame_;
    std::string caption_;
    std::deque<std::string> arrived_;
    std::deque<std::string> typed_;
    std::vector<TimedKey> timed_;
    std::uint64_t frameCount_ = 0;
    std::uint64_t presentCount_ = 0;
    std::vector<std::uint32_t> completedFrame_;
    std::vector<std::uint32_t> presentedFrame_;
    std::function<void(std::uint64_t, const std::uint32_t*)> observer_;
    std::function<void(std::uint64_t)> presentObserver_;
    std::function<std::string()> typist_;
    std::vector<Words> said_;
    std::vector<std::vector<std::int16_t>> played_;
    double clock_ = 0.0;
    std::uint64_t sleptMilliseconds_ = 0;
    std::uint64_t restCount_ = 0;
    int lastRestTimeoutMs_ = 0;
    std::uint64_t idleCollections_ = 0;
    bool foundNoKey_ = false;
    bool keepFrames_ = false;
    std::uint64_t sayCount_ = 0;
    bool recordWords_ = true;
};

}  // namespace skarmo::platform
