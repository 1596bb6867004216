#include "platform/sdl/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace skarmo::platform {
namespace {

// The window that `owner`'s _NET_SUPPORTING_WM_CHECK names, if it names one.
std::optional<Window> checkWindowOf(Display* display, Window owner, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, owner, check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &remaining, &data);
    std::optional<Window> named;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

}  // namespace

bool windowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const std::optional<Window> named = checkWindowOf(display, DefaultRootWindow(display), check);
    // A vanished check window is a BadWindow error, which the backend's handler ignores.
    return named.has_value() && checkWindowOf(display, *named, check) == named;
}

}  // namespace skarmo::platform
