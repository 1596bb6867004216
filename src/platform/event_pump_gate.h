#pragma once

#include <cstdint>

struct SDL_Window;

namespace skarmo::platform {

// Says, pass by pass, whether the SDL backend has to pump SDL's events. On X11 a pump costs
// more than the rest of an idle pass, so it happens only when something may have come: input
// on the display connection, events that Xlib or SDL already hold, a completed frame, or 10 ms
// since the last pump (for what reaches SDL by other ways, such as an input method). On any
// other video driver every pass pumps.
class EventPumpGate {
public:
    // The pump's longest rest on X11.
    static constexpr std::uint64_t kMaxRestMs = 10;

    // Whether to pump now for `window`; true also counts as the pump done now.
    bool pumpDue(SDL_Window* window);
    // A frame has been completed: the next pass pumps.
    void frameCompleted() { frameCompleted_ = true; }

private:
    void watch(SDL_Window* window);
    bool inputMayWait() const;

    SDL_Window* watched_ = nullptr;
    // The X display connection of the watched window; null on other drivers.
    void* display_ = nullptr;
    int socket_ = -1;
    bool frameCompleted_ = true;
    std::uint64_t lastPumpMs_ = 0;
};

}  // namespace skarmo::platform
