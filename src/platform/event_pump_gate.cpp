/*
 * Decides whether a pass needs an event pump by trying the cheap signs first and asking the X
 * connection last. A change of window looks up the display and socket again, and without an X11
 * display the answer is yes on each pass.
 */
#include "platform/event_pump_gate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace skarmo::platform {

bool EventPumpGate::pumpDue(SDL_Window* window) {
    if (window != watched_) {
        watch(window);
    }
    const std::uint64_t now = SDL_GetTicks64();
    // The null test has to come first: inputMayWait hands display_ to Xlib and relies on it being
    // set.
    const bool due =
        display_ == nullptr || frameCompleted_ || now - lastPumpMs_ >= kMaxRestMs || inputMayWait();
    if (due) {
        frameCompleted_ = false;
        lastPumpMs_ = now;
    }
    return due;
}

void EventPumpGate::watch(SDL_Window* window) {
    watched_ = window;
    display_ = nullptr;
    socket_ = -1;
    // Makes the first pass for a newly watched window pump, whatever the time since the last one.
    frameCompleted_ = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        display_ = info.info.x11.display;
        socket_ = ConnectionNumber(info.info.x11.display);
    }
}

bool EventPumpGate::inputMayWait() const {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        return true;
    }
    auto* const display = static_cast<Display*>(display_);
    if (XEventsQueued(display, QueuedAlready) > 0) {
        return true;
    }
    // Anything on the socket, an error or a hang-up included, is for the pump to deal with.
    pollfd connection{socket_, POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}

}  // namespace skarmo::platform
