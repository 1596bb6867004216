#pragma once

#include <cstdint>

struct SDL_Window;

namespace skarmo::platform {

// Says, pass by pass, whether the SDL backend has to pump SDL's events. On X11 a pump costs
// as much as the rest of an idle pass, so it happens only when something may have come: input
// on the display connection, events that Xlib or SDL already hold, a completed frame, or 10 ms
// since the last pump (for what reaches SDL by other ways, such as an input method). On any
// other video driver every pass pumps.
//
// The pauses between passes watch the connection while they sleep, so that a pass after a
// quiet pause needs no system call of its own to know that nothing has come.
class EventPumpGate {
public:
    // The pump's longest rest on X11.
    static constexpr std::uint64_t kMaxRestMs = 10;

    EventPumpGate() = default;
    ~EventPumpGate();
    EventPumpGate(const EventPumpGate&) = delete;
    EventPumpGate& operator=(const EventPumpGate&) = delete;

    // Whether to pump now for `window`; true also counts as the pump done now.
    bool pumpDue(SDL_Window* window);
    // A frame has been completed: the next pass pumps.
    void frameCompleted() { frameCompleted_ = true; }
    // Sleeps for `milliseconds`, watching the X connection of `window`; false, having done
    // nothing, when the window is not on X11.
    bool sleepWatching(SDL_Window* window, int milliseconds);

private:
    void watch(SDL_Window* window);
    bool inputMayWait();
    // Whether anything is on the display connection within `timeoutMs`.
    bool connectionReady(int timeoutMs) const;

    SDL_Window* watched_ = nullptr;
    // The X display connection of the watched window; null on other drivers.
    void* display_ = nullptr;
    // An epoll set that holds the connection's socket: waiting on it costs about what a plain
    // sleep does, less than a poll() of the socket itself.
    int watcher_ = -1;
    bool frameCompleted_ = true;
    // Since the last check: a pause that saw nothing arrive on the socket while it slept, and
    // a pause that did see something.
    bool quietPause_ = false;
    bool inputDuringPause_ = false;
    std::uint64_t lastPumpMs_ = 0;
};

}  // namespace skarmo::platform
