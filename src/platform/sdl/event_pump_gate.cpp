#include "platform/sdl/event_pump_gate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace skarmo::platform {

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
    const std::uint64_t now = SDL_GetTicks64();
    const bool due =
        display_ == nullptr || frameCompleted_ || now - lastPumpMs_ >= kMaxRestMs || inputMayWait();
    quietPause_ = false;
    inputDuringPause_ = false;
    if (due) {
        frameCompleted_ = false;
        lastPumpMs_ = now;
    }
    return due;
}

bool EventPumpGate::sleepWatching(SDL_Window* window, int milliseconds) {
    if (window != watched_) {
        watch(window);
    }
    if (display_ == nullptr) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!connectionReady(milliseconds)) {
        quietPause_ = true;
        return true;
    }
    // Something came (or was there already): the pause still lasts its time.
    inputDuringPause_ = true;
    std::this_thread::sleep_until(end);
    return true;
}

void EventPumpGate::watch(SDL_Window* window) {
    watched_ = window;
    display_ = nullptr;
    if (watcher_ >= 0) {
        close(watcher_);
        watcher_ = -1;
    }
    frameCompleted_ = true;
    quietPause_ = false;
    inputDuringPause_ = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        watcher_ = epoll_create1(EPOLL_CLOEXEC);
        epoll_event readable{};
        readable.events = EPOLLIN;
        if (watcher_ >= 0 && epoll_ctl(watcher_, EPOLL_CTL_ADD,
                                       ConnectionNumber(info.info.x11.display), &readable) == 0) {
            display_ = info.info.x11.display;
        }
    }
}

bool EventPumpGate::inputMayWait() {
    if (inputDuringPause_ || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
        XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0) {
        return true;
    }
    // A quiet pause just before has looked at the socket already.
    return !quietPause_ && connectionReady(0);
}

}  // namespace skarmo::platform
