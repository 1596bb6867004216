#include "platform/platform.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_text.h"
#include "platform/text_grid.h"

namespace skarmo::platform {
namespace {

// A completed frame reaches the window no later and no more often than this.
constexpr double kPresentInterval = 0.010;

struct Services {
    Backend* backend = nullptr;
    std::vector<std::uint32_t> pixels;
    TextGrid grid;
    ScreenText text;
    KeyQueue keys;
    std::uint64_t seenArrivals = 0;
    int lockDepth = 0;
    bool framePending = false;
    double lastPresent = -std::numeric_limits<double>::infinity();
    // Words that no key may cut are being spoken until then; the words said meanwhile wait.
    double holdUntil = -std::numeric_limits<double>::infinity();
    std::optional<std::pair<std::string, Urgency>> held;

    bool windowOpen() const { return !pixels.empty(); }
};

// At namespace scope rather than inside services(), so that the calls made for every cell of a
// frame reach it with no check of whether it has been built yet.
Services instance;

Services& services() {
    return instance;
}

void resetServices(Backend* backend) {
    Services& s = services();
    s.backend = backend;
    s.pixels.clear();
    s.grid = TextGrid{};
    s.text.clear();
    s.text.discard();
    s.keys.clear();
    s.seenArrivals = 0;
    s.lockDepth = 0;
    s.framePending = false;
    s.lastPresent = -std::numeric_limits<double>::infinity();
    s.holdUntil = -std::numeric_limits<double>::infinity();
    s.held.reset();
}

bool holding() {
    Services& s = services();
    return s.backend->clockSeconds() < s.holdUntil;
}

// How long a wait may sleep before the words held back are due; -1 when nothing holds them.
int millisecondsUntilHeld() {
    Services& s = services();
    if (!holding()) {
        return -1;
    }
    return std::max(
        1, static_cast<int>(std::ceil((s.holdUntil - s.backend->clockSeconds()) * 1000.0)));
}

// The earlier of two time-outs, each -1 for none.
int earlier(int a, int b) {
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

void presentIfDue() {
    Services& s = services();
    if (!s.framePending || s.lockDepth > 0 || !s.windowOpen()) {
        return;
    }
    const double now = s.backend->clockSeconds();
    if (now - s.lastPresent >= kPresentInterval) {
        s.backend->present();
        s.lastPresent = now;
        s.framePending = false;
    }
}

// How long a wait may sleep before a pending frame is due; -1 when nothing is pending.
int millisecondsUntilPresent() {
    Services& s = services();
    if (!s.framePending || !s.windowOpen()) {
        return -1;
    }
    const double remaining = s.lastPresent + kPresentInterval - s.backend->clockSeconds();
    return std::max(1, static_cast<int>(std::ceil(remaining * 1000.0)));
}

void collectKeys() {
    Services& s = services();
    s.backend->collectKeys(s.keys);
}

// The text printed since the last words, read out once the game turns to the keys.
void sayPrintedText() {
    Services& s = services();
    if (holding()) {
        return;
    }
    // Text printed after the held words is newer than they are.
    if (s.held && !s.text.changed()) {
        s.backend->say(s.held->first, s.held->second);
        s.held.reset();
        return;
    }
    s.held.reset();
    if (!s.text.changed()) {
        return;
    }
    const std::string lines = s.text.take();
    if (!lines.empty()) {
        s.backend->say(lines, Urgency::Polite);
    }
}

}  // namespace

BackendScope::BackendScope(Backend& backend) : previous_(services().backend) {
    resetServices(&backend);
}

BackendScope::~BackendScope() {
    resetServices(previous_);
}

void startUp() {}

bool openWindow(int width, int height) {
    Services& s = services();
    if (s.backend == nullptr || width != kScreenWidth || height != kScreenHeight) {
        return false;
    }
    if (s.windowOpen()) {
        return true;
    }
    s.pixels.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, kBlack);
    if (!s.backend->openWindow(FrameBuffer{s.pixels.data(), kScreenWidth, kScreenHeight})) {
        s.pixels.clear();
        return false;
    }
    s.grid.attach(s.pixels.data());
    s.grid.reset();
    s.framePending = true;
    presentIfDue();
    return true;
}

void setCaption(std::string_view caption) {
    Services& s = services();
    if (s.windowOpen()) {
        s.backend->setCaption(caption);
    }
}

void setTextGrid(int columns, int rows) {
    if (columns == kTextColumns && rows == kTextRows) {
        clearScreen();
    }
}

void setTextPosition(int row, int column) {
    services().grid.setPosition(row, column);
}
int textRow() {
    return services().grid.row();
}
int textColumn() {
    return services().grid.column();
}

void setForeground(Colour foreground) {
    services().grid.setForeground(foreground);
}

void setColours(Colour foreground, Colour background) {
    services().grid.setForeground(foreground);
    services().grid.setBackground(background);
}

Colour foreground() {
    return services().grid.foreground();
}
Colour background() {
    return services().grid.background();
}

void print(std::string_view text) {
    const ScreenLock lock;
    Services& s = services();
    s.text.print(s.grid.row(), s.grid.column(), text);
    s.grid.print(text);
}

void printLine(std::string_view text) {
    const ScreenLock lock;
    print(text);
    Services& s = services();
    s.text.lineEnd(s.grid.row());
    s.grid.lineEnd();
}

void clearScreen() {
    const ScreenLock lock;
    services().text.clear();
    services().grid.clear();
}

void lockScreen() {
    ++services().lockDepth;
}

void unlockScreen() {
    Services& s = services();
    if (s.lockDepth == 0) {
        return;
    }
    if (--s.lockDepth > 0 || !s.windowOpen()) {
        return;
    }
    s.backend->frameCompleted();
    s.framePending = true;
    presentIfDue();
}

bool screenLocked() {
    return services().lockDepth > 0;
}

std::uint32_t* frameBuffer() {
    Services& s = services();
    if (!s.windowOpen()) {
        return nullptr;
    }
    // The caller may write to it outside any lock, where no unlock would announce the change.
    s.framePending = true;
    return s.pixels.data();
}

int frameWidth() {
    return services().windowOpen() ? kScreenWidth : 0;
}

std::string pollKey() {
    Services& s = services();
    if (s.backend == nullptr) {
        return {};
    }
    sayPrintedText();
    collectKeys();
    presentIfDue();
    std::optional<std::string> key = s.keys.take();
    s.seenArrivals = s.keys.arrivals();
    return key.value_or(std::string{});
}

void waitForKey() {
    Services& s = services();
    if (s.backend == nullptr) {
        return;
    }
    sayPrintedText();
    collectKeys();
    while (s.keys.arrivals() == s.seenArrivals) {
        presentIfDue();
        s.backend->waitForEvent(earlier(millisecondsUntilPresent(), millisecondsUntilHeld()));
        sayPrintedText();
        collectKeys();
    }
    s.seenArrivals = s.keys.arrivals();
    presentIfDue();
}

void pause(int milliseconds) {
    Services& s = services();
    if (s.backend == nullptr) {
        return;
    }
    presentIfDue();
    s.backend->sleepMilliseconds(milliseconds);
    presentIfDue();
}

namespace {

// The backend's rest, bounded by `limitMs` (none when negative), by the frame due and by the
// words held back.
void rest(int limitMs) {
    Services& s = services();
    if (s.backend == nullptr) {
        return;
    }
    if (!s.windowOpen()) {
        pause(1);
        return;
    }
    presentIfDue();
    const int due = earlier(millisecondsUntilPresent(), millisecondsUntilHeld());
    s.backend->rest(limitMs < 0 ? due : due < 0 ? limitMs : std::min(due, limitMs));
    presentIfDue();
}

}  // namespace

void idle() {
    rest(-1);
}

void idleAtMost(int milliseconds) {
    rest(std::max(1, milliseconds));
}

std::string pollKeyOrIdle(std::optional<int> idleLimitMs) {
    std::string key = pollKey();
    if (!key.empty()) {
        // Keys pressed at once are taken one a pass, a millisecond apart. The pause comes before
        // the caller acts on the key, so that whatever follows the loop's last key (a defeat's
        // picture) is drawn after it, as when the pause ended each pass.
        pause(1);
    } else if (idleLimitMs) {
        idleAtMost(*idleLimitMs);
    } else {
        idle();
    }
    return key;
}

double clockSeconds() {
    Services& s = services();
    return s.backend == nullptr ? 0.0 : s.backend->clockSeconds();
}

void say(std::string_view words, Urgency urgency) {
    Services& s = services();
    if (s.backend == nullptr) {
        return;
    }
    s.text.discard();
    if (holding()) {
        s.held.emplace(std::string(words), urgency);
        return;
    }
    s.backend->say(words, urgency);
}

void tellScreen(Screen screen, int level) {
    if (Backend* backend = services().backend) {
        backend->screenShown(screen, level);
    }
}

void sayAndHold(std::string_view words, Urgency urgency) {
    // Half the pace measured of a screen reader's voice, so that slower voices finish too.
    constexpr double kCharactersPerSecond = 15.0;
    say(words, urgency);
    Services& s = services();
    if (s.backend != nullptr) {
        s.holdUntil = s.backend->clockSeconds() +
                      std::max(1.0, static_cast<double>(words.size()) / kCharactersPerSecond);
    }
}

void keepSilent() {
    services().text.discard();
}

std::string keptSetting(std::string_view name) {
    Services& s = services();
    return s.backend == nullptr ? std::string() : s.backend->keptSetting(name);
}

void keepSetting(std::string_view name, std::string_view value) {
    Services& s = services();
    if (s.backend != nullptr) {
        s.backend->keepSetting(name, value);
    }
}

void playCues(std::span<const Cue> cues) {
    Backend* backend = services().backend;
    if (backend != nullptr && !cues.empty()) {
        backend->playSound(cueSound(cues));
    }
}

WorkingFolderLock::WorkingFolderLock() {
    Backend* backend = services().backend;
    lock_ = backend != nullptr ? backend->lockWorkingFolder() : noLock();
}

WorkingFolderLock::~WorkingFolderLock() = default;

}  // namespace skarmo::platform
