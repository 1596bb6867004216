/*
 * Decides on each pass whether SDL's events need pumping, from flags set since the last pass, the
 * time since the last pump and a look at the X11 socket through epoll. sleepWatching() leaves what
 * it saw in quietPause_ or inputDuringPause_, and the next pumpDue() uses that up. Both call
 * watch() when the window differs from the watched one, which starts this state afresh. While
 * display_ is null, every pass pumps.
 */
#include "platform/sdl/event_pump_gate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace skarmo::platform {
namespace {

std::uint64_t millisecondsAt(std::chrono::steady_clock::time_point when) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

std::uint64_t nowMs() {
    return millisecondsAt(std::chrono::steady_clock::now());
}

}  // namespace

EventPumpGate::~EventPumpGate() {
    if (watcher_ >= 0) {
        close(watcher_);
    }
}

// An error or a hang-up counts as ready too: it is for the pump to deal with.
bool EventPumpGate::connectionReady(int timeoutMs) const {
    epoll_event event{};
    return epoll_wait(watcher_, &event, 1, timeoutMs) != 0;
}

bool EventPumpGate::pumpDue(SDL_Window* window) {
    if (window != watched_) {
        watch(window);
    }
    // A quiet pause has just read the clock, and nothing but this pass has run since.
    const std::uint64_t now = quietPause_ ? pauseEndMs_ : nowMs();
    // The null test comes first, as watcher_ may then be -1; the socket is looked at last, so that
    // its system call is made only when nothing cheaper has decided.
    const bool due = display_ == nullptr || pumpNext_ || inputDuringPause_ ||
                     now - lastPumpMs_ >= restMs(now) || (!quietPause_ && connectionReady(0));
    quietPause_ = false;
    inputDuringPause_ = false;
    if (due) {
        pumpNext_ = false;
        lastPumpMs_ = now;
    }
    return due;
}

// With an input method and a key at 5000 ms, the rest is 10 ms at 5400 and 1000 ms again from 6000
// on.
std::uint64_t EventPumpGate::restMs(std::uint64_t now) const {
    const bool composing = inputMethod_ && now - lastKeyMs_ < kComposingMs;
    return composing ? kComposingRestMs : kMaxRestMs;
}

int EventPumpGate::longestWaitMs(int timeoutMs) const {
    const auto rest = static_cast<int>(restMs(nowMs()));
    return timeoutMs < 0 ? rest : std::min(timeoutMs, rest);
}

bool EventPumpGate::sleepWatching(SDL_Window* window, int milliseconds) {
    if (window != watched_) {
        watch(window);
    }
    if (display_ == nullptr) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    pauseEndMs_ = millisecondsAt(start) + static_cast<std::uint64_t>(milliseconds);
    if (!connectionReady(milliseconds)) {
        quietPause_ = true;
        return true;
    }
    // Something came (or was there already): the pause still lasts its time.
    inputDuringPause_ = true;
    // Waiting on the socket again would return at once while its input lies unread. The end is
    // counted from `start`: input 5 ms into a 20 ms pause leaves 15 ms to sleep.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(milliseconds));
    return true;
}

void EventPumpGate::watch(SDL_Window* window) {
    watched_ = window;
    display_ = nullptr;
    if (watcher_ >= 0) {
        close(watcher_);
        watcher_ = -1;
    }
    pumpNext_ = true;
    quietPause_ = false;
    inputDuringPause_ = false;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo() fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        watcher_ = epoll_create1(EPOLL_CLOEXEC);
        epoll_event readable{};
        readable.events = EPOLLIN;
        if (watcher_ >= 0 && epoll_ctl(watcher_, EPOLL_CTL_ADD,
                                       ConnectionNumber(info.info.x11.display), &readable) == 0) {
            // Set only once the socket is in the set, so that a display that is not null means
            // watcher_ can be waited on.
            display_ = info.info.x11.display;
        }
    }
}

}  // namespace skarmo::platform
