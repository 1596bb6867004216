#pragma once

#include <string>

namespace skarmo::platform {

// The player's own folder of settings for the game: $XDG_CONFIG_HOME/skarmo, or, where that is
// unset, empty or not absolute, ~/.config/skarmo; empty when neither can be told.
std::string configFolderOf(const char* xdgConfigHome, const char* home);

}  // namespace skarmo::platform
