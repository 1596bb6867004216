#pragma once

#include <string>
#include <vector>

// Folders of the player's own, apart from the working folder.
namespace skarmo::platform {

// The game's state folder: `xdgStateHome`/skarmo, else `home`/.local/state/skarmo; a value
// that is unset, empty or not absolute counts as missing. Empty when neither gives a folder.
std::string stateFolder(const char* xdgStateHome, const char* home);

// Makes the folder and each missing folder above it, only the owner's to enter (0700). 0, or
// the errno value of the first that could not be made; a name that stands and is no folder
// gives ENOTDIR.
int makeFolders(const std::string& path);

// The names in the folder, sorted, without . and ..; empty when it cannot be read.
std::vector<std::string> folderNames(const std::string& path);

// Removes the file; 0 or an errno value.
int removeFile(const std::string& path);

}  // namespace skarmo::platform
