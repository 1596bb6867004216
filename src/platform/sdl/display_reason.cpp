#include "platform/sdl/display_reason.h"

namespace skarmo::platform {

std::string noDisplayReason(std::string_view x11Display, std::string_view waylandDisplay) {
    const std::string x11 = std::string(x11Display);
    const std::string wayland = std::string(waylandDisplay);
    if (x11.empty() && wayland.empty()) {
        return "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    }
    if (wayland.empty()) {
        return "the display " + x11 + " does not answer";
    }
    if (x11.empty()) {
        return "the Wayland display " + wayland + " does not answer";
    }
    return "neither the display " + x11 + " nor the Wayland display " + wayland + " answers";
}

std::string videoDriversFor(std::string_view x11Display, std::string_view waylandDisplay) {
    if (waylandDisplay.empty()) {
        return "x11";
    }
    return x11Display.empty() ? "wayland" : "x11,wayland";
}

}  // namespace skarmo::platform
