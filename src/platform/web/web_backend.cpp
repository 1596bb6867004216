#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/cues.h"
#include "platform/web/key_translation.h"

// The browser's side, in web_library.js.
extern "C" {
int skarmo_web_open(int width, int height);
void skarmo_web_set_caption(const char* caption);
void skarmo_web_present(const std::uint8_t* rgba, int width, int height);
int skarmo_web_next_key(char* key, int keySize, char* code, int codeSize);
void skarmo_web_wait(int timeoutMs);
int skarmo_web_lock_folder(int patienceMs);
void skarmo_web_unlock_folder();
int skarmo_web_enter_kept_folder(const char* folder);
void skarmo_web_announce_end(int exitCode);
int skarmo_web_address_fragment(char* buffer, int size);
void skarmo_web_say(const char* words, int assertive);
int skarmo_web_kept_setting(const char* name, char* value, int size);
void skarmo_web_keep_setting(const char* name, const char* value);
void skarmo_web_play_sound(const std::int16_t* samples, int frames, int rate);
void skarmo_web_wait_for_new_run();
void skarmo_web_announce_run(int replay);
void skarmo_web_offer_tape_link(const char* link);
void skarmo_web_show_link_problem(const char* link, const char* line);
void skarmo_web_tell_screen(const char* screen, int level);
}

namespace skarmo::platform {
namespace {

// As long as the table's turn waits for another holder on a desktop.
constexpr int kLockPatienceMs = 2000;
// Longer than any key name or character a browser gives.
constexpr int kKeyNameSize = 64;

class SiteLock : public HeldLock {
public:
    // Taking the lock can fail, which shows only in held(): the object exists either way.
    SiteLock() : held_(skarmo_web_lock_folder(kLockPatienceMs) != 0) {}
    ~SiteLock() override { skarmo_web_unlock_folder(); }
    SiteLock(const SiteLock&) = delete;
    SiteLock& operator=(const SiteLock&) = delete;
    bool held() const override { return held_; }

private:
    bool held_;
};

}  // namespace

bool WebBackend::openWindow(const FrameBuffer& frame) {
    if (skarmo_web_open(frame.width, frame.height) == 0) {
        return false;
    }
    // Copies the pointer, not the pixels, so the caller's pixels must outlive later calls of
    // present().
    frame_ = frame;
    // Four bytes a pixel, 1,228,800 for 640 x 480; present() writes through a bare pointer and
    // relies on this size.
    rgba_.assign(static_cast<std::size_t>(frame.width) * frame.height * 4, 0);
    present();
    return true;
}

void WebBackend::setCaption(std::string_view caption) {
    // A view need not end in a zero byte, so a copy supplies one; it lives until the call returns.
    skarmo_web_set_caption(std::string(caption).c_str());
}

void WebBackend::present() {
    if (frame_.pixels == nullptr) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frame_.width) * frame_.height;
    std::uint8_t* out = rgba_.data();
    for (std::size_t i = 0; i < count; ++i) {
        // For example, 0x00FF8040 becomes the bytes FF, 80, 40, FF.
        const std::uint32_t pixel = frame_.pixels[i];
        // The canvas takes red, green, blue, alpha; the frame's top byte is no alpha.
        out[0] = static_cast<std::uint8_t>(pixel >> 16);
        out[1] = static_cast<std::uint8_t>(pixel >> 8);
        out[2] = static_cast<std::uint8_t>(pixel);
        out[3] = 0xFF;
        out += 4;
    }
    skarmo_web_present(rgba_.data(), frame_.width, frame_.height);
}

void WebBackend::collectKeys(KeyQueue& keys) {
    gamepads_.poll(keys);
    std::array<char, kKeyNameSize> key{};
    std::array<char, kKeyNameSize> code{};
    while (skarmo_web_next_key(key.data(), kKeyNameSize, code.data(), kKeyNameSize) != 0) {
        // A key without a text is dropped and the loop goes on, so Shift alone does not hold up
        // the keys behind it.
        if (auto text = keyTextFor(key.data(), code.data())) {
            keys.push(std::move(*text));
        }
    }
}

void WebBackend::waitForEvent(int timeoutMs) {
    if (frame_.pixels == nullptr) {
        // A negative timeout sets no limit, so without a window it becomes one idle wait and the
        // caller gets control back.
        sleepMilliseconds(timeoutMs >= 0 ? timeoutMs : kIdleWaitMs);
        return;
    }
    skarmo_web_wait(gamepads_.limitWait(timeoutMs));
}

void WebBackend::sleepMilliseconds(int milliseconds) {
    // A negative value cast to unsigned would become a sleep of weeks: -1 gives 4294967295 ms.
    if (milliseconds > 0) {
        emscripten_sleep(static_cast<unsigned>(milliseconds));
    }
}

// The page's clock, from its start, at the browser's finest resolution.
double WebBackend::clockSeconds() {
    return emscripten_get_now() / 1000.0;
}

std::unique_ptr<HeldLock> WebBackend::lockWorkingFolder() {
    return std::make_unique<SiteLock>();
}

bool enterKeptFolder(const char* folder) {
    return skarmo_web_enter_kept_folder(folder) != 0;
}

void announceEnd(int exitCode) {
    skarmo_web_announce_end(exitCode);
}

void WebBackend::say(std::string_view words, Urgency urgency) {
    const std::string text(words);
    skarmo_web_say(text.c_str(), urgency == Urgency::Assertive ? 1 : 0);
}

void WebBackend::screenShown(Screen screen, int level) {
    const char* name = "";
    switch (screen) {
        case Screen::Splash:
            name = "splash";
            break;
        case Screen::Help:
            name = "help";
            break;
        case Screen::Board:
            name = "board";
            break;
        case Screen::Picture:
            name = "picture";
            break;
        case Screen::Table:
            name = "table";
            break;
        case Screen::Question:
            name = "question";
            break;
        case Screen::Replay:
            name = "replay";
            break;
    }
    skarmo_web_tell_screen(name, level);
}

std::string WebBackend::keptSetting(std::string_view name) {
    const std::string key(name);
    const int length = skarmo_web_kept_setting(key.c_str(), nullptr, 0);
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    skarmo_web_kept_setting(key.c_str(), value.data(), length + 1);
    value.resize(static_cast<std::size_t>(length));
    return value;
}

void WebBackend::keepSetting(std::string_view name, std::string_view value) {
    skarmo_web_keep_setting(std::string(name).c_str(), std::string(value).c_str());
}

std::string addressFragment() {
    // Asked once for the length, then for the text, so that a long tape link fits.
    const int length = skarmo_web_address_fragment(nullptr, 0);
    // One byte more for the closing zero: a fragment of 5 bytes needs 6, and the resize below cuts
    // the zero off again.
    std::string fragment(static_cast<std::size_t>(length) + 1, '\0');
    skarmo_web_address_fragment(fragment.data(), length + 1);
    fragment.resize(static_cast<std::size_t>(length));
    return fragment;
}

void waitForNewRun() {
    skarmo_web_wait_for_new_run();
}

void announceRun(bool replay) {
    skarmo_web_announce_run(replay ? 1 : 0);
}

void offerTapeLink(std::string_view link) {
    skarmo_web_offer_tape_link(std::string(link).c_str());
}

void showLinkProblem(AddressLink link, std::string_view line) {
    skarmo_web_show_link_problem(link == AddressLink::Tape ? "tape" : "seed",
                                 std::string(line).c_str());
}

void WebBackend::playSound(std::span<const std::int16_t> frames) {
    skarmo_web_play_sound(frames.data(), static_cast<int>(frames.size() / 2), kSoundRate);
}

}  // namespace skarmo::platform
