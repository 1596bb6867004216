#pragma once

#include <string>
#include <string_view>

namespace skarmo::platform {

// Why no window opened, by the displays that were there to try: an empty name is one not set.
std::string noDisplayReason(std::string_view x11Display, std::string_view waylandDisplay);

}  // namespace skarmo::platform
