#include "platform/sdl/player_config.h"

namespace skarmo::platform {

std::string configFolderOf(const char* xdgConfigHome, const char* home) {
    // A relative path is invalid there and is ignored, as the base directory rules ask.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return std::string(xdgConfigHome) + "/skarmo";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/skarmo";
    }
    return {};
}

}  // namespace skarmo::platform
