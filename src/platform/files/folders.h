#pragma once

#include <string>
#include <vector>

#include "platform/files/descriptor.h"

// Folders of the player's own, apart from the working folder.
namespace skarmo::platform {

// The game's state folder: `xdgStateHome`/skarmo, else `home`/.local/state/skarmo; a value
// that is unset, empty or not absolute counts as missing. Empty when neither gives a folder.
std::string stateFolder(const char* xdgStateHome, const char* home);

// A folder of the player's own, opened, or why it was not.
struct OwnFolder {
    Descriptor folder;
    // The errno value of the name that could not be made or opened (ENOTDIR for one that stands
    // and is no folder), or 0 when a folder stood but was not the player's own.
    int error = 0;
    // The folder that was not the player's own, or the name that failed.
    std::string where;
};

// Why a folder is not taken as the player's own, in a few words.
inline constexpr const char* kNotOwnFolder =
    "not the player's own folder (another user owns it or may write it)";

// Makes the absolute `path` and each missing folder above it, only the owner's to enter (0700),
// and opens it. Each name on the way is opened by the rule for shared folders (openByRuleAt): no
// link is followed in a folder that another user may write, and a folder is made only where no
// link stands. The last `owned` folders of the path must each be the player's own: owned by the
// player and writable by no other user (folderIsShared).
OwnFolder openOwnFolder(const std::string& path, int owned);

// The names of the regular files of one link that the player owns in `folder`, sorted; empty when
// it cannot be read.
std::vector<std::string> ownFileNames(int folder);

}  // namespace skarmo::platform
