#pragma once

#include <string>
#include <string_view>

namespace skarmo::platform {

// Why no window opened, by the displays that were there to try: an empty name is one not set.
std::string noDisplayReason(std::string_view x11Display, std::string_view waylandDisplay);

// The video drivers for SDL to try, as its hint lists them: those of the displays that are set,
// X11 first as SDL's own order has it, and X11 alone where none is, so that no driver whose
// display nobody named is started (the Wayland client library prints its own line on standard
// error when it finds no runtime folder).
std::string videoDriversFor(std::string_view x11Display, std::string_view waylandDisplay);

}  // namespace skarmo::platform
