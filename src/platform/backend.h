#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/key_queue.h"

namespace skarmo::platform {

// The pixels every backend shows: width * height words, pixel (px, py) at py * width + px.
struct FrameBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// How long a backend's wait without a window sleeps when it has no time-out: no key can come,
// and the caller waits again.
inline constexpr int kIdleWaitMs = 100;

// A lock taken for the lifetime of the object that stands for it.
class HeldLock {
public:
    virtual ~HeldLock() = default;
    // False when the holder goes on without the lock.
    virtual bool held() const = 0;
};

// How words for the player's ear should interrupt: politely after what is being said, or at
// once, for danger.
enum class Urgency {
    Polite,
    Assertive,
};

// The screens the game shows, as a backend may name them to the player.
enum class Screen {
    Splash,
    Help,
    Board,
    // A defeat's or a victory's picture.
    Picture,
    Table,
    Question,
    Replay,
};

// The lock that stands for none: the holder goes on as if it held one.
std::unique_ptr<HeldLock> noLock();

// What a window system provides. The text grid, the screen lock, the key-wait rules and the
// timing of presents live above this, once, for every backend.
class Backend {
public:
    virtual ~Backend() = default;

    // Opens the one window over `frame`, which stays valid until the backend is destroyed.
    // False when no window can be opened.
    virtual bool openWindow(const FrameBuffer& frame) = 0;
    virtual void setCaption(std::string_view caption) = 0;

    // Shows the frame buffer as it is now.
    virtual void present() = 0;
    // Called at every outermost screen unlock, before any present it may cause: the frame
    // buffer then holds a whole frame.
    virtual void frameCompleted() {}

    // Moves every key that has arrived into `keys`; returns at once.
    virtual void collectKeys(KeyQueue& keys) = 0;
    // Sleeps until an input event may be waiting, or for at most `timeoutMs` milliseconds when
    // that is not negative. Takes no event.
    virtual void waitForEvent(int timeoutMs) = 0;
    // The idle of a loop whose poll found no key (platform::idle): lasts until something may
    // change what the next poll or frame shows, or for at most `timeoutMs` milliseconds, if that
    // is not negative. Takes no event. By default a pause of 1 ms.
    virtual void rest(int timeoutMs);
    virtual void sleepMilliseconds(int milliseconds) = 0;
    // Seconds from an arbitrary origin, never decreasing.
    virtual double clockSeconds() = 0;

    // Takes the lock under which programs that share the working folder through this backend
    // read and replace its files, waiting at most 2 seconds for another holder; once it is
    // taken the folder's files are those the last holder left. Destroying the result releases
    // it, once this program's changes are where the next holder will find them. By default
    // none: where the working folder is the shared one itself, each file's own turn
    // (TableTurn) is the lock.
    virtual std::unique_ptr<HeldLock> lockWorkingFolder();

    // Hands on the words of the moment, for a screen reader or a speech synthesizer; each
    // replaces whatever was said before it. By default nobody listens.
    virtual void say(std::string_view words, Urgency urgency);

    // Told as the game begins to show `screen`, a board with its level (0 for the others), for
    // a backend that names the screen apart from its words (a page's label). By default unused.
    virtual void screenShown(Screen screen, int level);

    // A choice of the player's kept from run to run under `name`, as the frame's scale is; empty
    // when none is kept. By default nothing is kept.
    virtual std::string keptSetting(std::string_view name);
    virtual void keepSetting(std::string_view name, std::string_view value);
    // Plays `frames` (interleaved left and right 16-bit samples at kSoundRate of cues.h) at
    // once, in place of whatever of the last sound is still playing; no frames stop it. By
    // default nothing plays.
    virtual void playSound(std::span<const std::int16_t> frames);
};

}  // namespace skarmo::platform
