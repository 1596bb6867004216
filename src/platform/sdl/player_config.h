#pragma once

#include <string>
#include <string_view>

#include "platform/frame_layout.h"

namespace skarmo::platform {

// The player's own folder of settings for the game: $XDG_CONFIG_HOME/skarmo, or, where that is
// unset or not absolute, ~/.config/skarmo; empty when neither can be told.
std::string configFolderOf(const char* xdgConfigHome, const char* home);

// The scale of the frame last kept in `folder`; Whole when none was kept there, or it cannot be
// read.
FrameScale keptFrameScale(const std::string& folder);

// Keeps `scale` in `folder`, made if missing, replacing the file whole; false, with why in
// `error`, when it cannot.
bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error);

// The word kept in `folder` under `name`, a file of its own (as the frame's scale is); empty when
// none was kept there, or it cannot be read.
std::string keptWord(const std::string& folder, std::string_view name);
// Keeps `word` in `folder` under `name`, made if missing, replacing the file whole; false, with
// why in `error`, when it cannot.
bool keepWord(const std::string& folder, std::string_view name, std::string_view word,
              std::string& error);

}  // namespace skarmo::platform
