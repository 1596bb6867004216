#pragma once

#include <cstdint>

struct SDL_Window;

namespace skarmo::platform {

// Says, pass by pass, whether the SDL backend has to pump SDL's events, and how long a wait may
// rest. On X11 a pump costs several times the rest of an idle pass, so it happens only when
// something may have come: input on the display connection, events that SDL or Xlib may hold
// since the backend last called into SDL, a completed frame, or the pump's longest rest since
// the last pump. That rest is a second, for what reaches SDL by other ways than the connection
// (a focus change SDL holds back for a moment); while an input method is in use, 10 ms for a
// second after a key, as the method may still be sending that key's text over D-Bus, where no
// wait sees it. The waits rest no longer than that either. On any other video driver every
// pass pumps.
//
// The pauses between passes watch the connection while they sleep, so that a pass after a
// quiet pause needs no system call of its own to know that nothing has come, and reads the
// clock once, in the pause.
class EventPumpGate {
public:
    // The pump's longest rest on X11 when no key came in the last kComposingMs or no input
    // method is in use.
    static constexpr std::uint64_t kMaxRestMs = 1000;
    // The longest rest while an input method may still be composing.
    static constexpr std::uint64_t kComposingRestMs = 10;
    static constexpr std::uint64_t kComposingMs = 1000;

    explicit EventPumpGate(bool inputMethod = false) : inputMethod_(inputMethod) {}
    ~EventPumpGate();
    EventPumpGate(const EventPumpGate&) = delete;
    EventPumpGate& operator=(const EventPumpGate&) = delete;

    // Whether to pump now for `window`; true also counts as the pump done now.
    bool pumpDue(SDL_Window* window);
    // A frame has been completed: the next pass pumps.
    void frameCompleted() { pumpNext_ = true; }
    // The backend called into SDL, which may have read events from the connection into SDL's
    // or Xlib's queue: the next pass pumps.
    void sdlCalled() { pumpNext_ = true; }
    // The last pump brought a key or text.
    void keyArrived() { lastKeyMs_ = lastPumpMs_; }
    // How long a wait that must end within `timeoutMs` (none when negative) may rest now.
    int longestWaitMs(int timeoutMs) const;
    // Sleeps for `milliseconds`, watching the X connection of `window`; false, having done
    // nothing, when the window is not on X11.
    bool sleepWatching(SDL_Window* window, int milliseconds);

private:
    void watch(SDL_Window* window);
    // Whether anything is on the display connection within `timeoutMs`.
    bool connectionReady(int timeoutMs) const;
    std::uint64_t restMs(std::uint64_t now) const;

    bool inputMethod_;
    SDL_Window* watched_ = nullptr;
    // The X display connection of the watched window; null on other drivers.
    void* display_ = nullptr;
    // An epoll set that holds the connection's socket: waiting on it costs about what a plain
    // sleep does, less than a poll() of the socket itself.
    int watcher_ = -1;
    bool pumpNext_ = true;
    // Since the last check: a pause that saw nothing arrive on the socket while it slept, and
    // a pause that did see something.
    bool quietPause_ = false;
    bool inputDuringPause_ = false;
    // When the last pause ended, as far as its start and its length tell.
    std::uint64_t pauseEndMs_ = 0;
    std::uint64_t lastPumpMs_ = 0;
    std::uint64_t lastKeyMs_ = 0;
};

}  // namespace skarmo::platform
