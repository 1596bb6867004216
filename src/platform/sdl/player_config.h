#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/frame_layout.h"

namespace skarmo::platform {

// What a mapping file of pads may hold: a mebibyte in 5,000 lines. SDL's adding of a mapping
// grows with those added before it, so many lines would hold the start for long.
inline constexpr std::size_t kMappingFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMappingFileLines = 5000;

// The player's own folder of settings for the game: $XDG_CONFIG_HOME/skarmo, or, where that is
// unset or not absolute, ~/.config/skarmo; empty when neither can be told.
std::string configFolderOf(const char* xdgConfigHome, const char* home);

// The scale of the frame last kept in `folder`; Whole when none was kept there, or it cannot be
// read. A file that stands but is refused (not a regular file, too large, unreadable) also
// gives Whole, with one line on standard error that says why.
FrameScale keptFrameScale(const std::string& folder);

// Keeps `scale` in `folder`, made if missing, by the files' writer (writeLines: the file
// replaced whole, under the rule for shared folders); false, with why in `error`, when it
// cannot.
bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error);

// The lines of the pads' mapping file `path`, read within kMappingFileBytes and
// kMappingFileLines; none when the file is missing. A file that stands but is refused gives
// none, with one line on standard error that says why.
std::vector<std::string> padMappingLines(const std::string& path);

}  // namespace skarmo::platform
