#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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
// read (see keptWord).
FrameScale keptFrameScale(const std::string& folder);

// Keeps `scale` in `folder` as keepWord() does; false, with why in `error`, when it cannot.
bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error);

// The word kept in `folder` under `name`, a file of its own (as the frame's scale is): its first
// word. Empty when none was kept there, or it cannot be read; a file that stands but is refused
// by the files' reader (not a regular file, over 64 bytes or 4 lines, unreadable) says why in
// one line on standard error.
std::string keptWord(const std::string& folder, std::string_view name);
// Keeps `word` in `folder` under `name`, the folder made if missing, name by name under the rule
// for shared folders, and the file replaced whole by the files' writer (writeLines); false,
// with why in `error`, when it cannot.
bool keepWord(const std::string& folder, std::string_view name, std::string_view word,
              std::string& error);

// The lines of the pads' mapping file `path`, read within kMappingFileBytes and
// kMappingFileLines; none when the file is missing. A file that stands but is refused gives
// none, with one line on standard error that says why.
std::vector<std::string> padMappingLines(const std::string& path);

}  // namespace skarmo::platform
