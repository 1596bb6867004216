/*
 * Puts a filter in front of the Xlib error handler already installed and passes on what it does
 * not swallow.
 */
#include "platform/sdl/x11_errors.h"

#include <X11/Xlib.h>

namespace skarmo::platform {
namespace {

XErrorHandler previousHandler = nullptr;

int handleError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || previousHandler == nullptr) {
        return 0;
    }
    return previousHandler(display, error);
}

}  // namespace

void ignoreErrorsAboutVanishedWindows() {
    const XErrorHandler previous = XSetErrorHandler(handleError);
    // A second installation gets handleError itself back; storing that would make it call itself
    // without end.
    if (previous != handleError) {
        previousHandler = previous;
    }
}

}  // namespace skarmo::platform
