#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/files/descriptor.h"

namespace skarmo::platform {

// --- Names and the rule for shared folders ---------------------------------------------------

// How a use of a file ended: done; refused by the rule for shared folders below; abandoned
// because the file changed since its turn began; refused as too large to read; or failed, with
// an errno value.
enum class FileStatus { Done, LeftAlone, Changed, TooLarge, Failed };
struct FileOutcome {
    FileStatus status = FileStatus::Done;
    int error = 0;
};

// What a file was when a turn began: whether it stood, and which file with what size and time.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileIdentity of(const struct stat& status);
    bool operator==(const FileIdentity& other) const;
};

// A folder that a user other than the caller may write: writable by every user, or by a group
// other than the caller's own (the caller's primary group, named as the caller, listing no
// other member), or owned by another user (who may give himself that right at any time). Root
// counts as no other user. Only the caller's user and the folder's group are looked up, never
// the whole database; a folder whose status or group cannot be read in full counts as shared.
bool folderIsShared(int folder);

// Why the rule refuses a file, in a few words.
inline constexpr const char* kSharedFolderRefusal =
    "a link, or a file of several links, in a folder that other users may write";

// Where a name leads, the last name opened with the caller's flags.
struct OpenedName {
    FileStatus status = FileStatus::Done;
    // An errno value when Failed; ENOENT with `folder` valid when only the last name is missing.
    int error = 0;
    // The folder that holds the last name (opened as a path only), and the name in it.
    Descriptor folder;
    std::string base;
    bool sharedFolder = false;
    // The file itself, opened non-blocking, and its status; invalid when it is missing.
    Descriptor file;
    struct stat fileStatus {};
};

// Opens `name` (relative to the working folder, or absolute) with `flags`, following symbolic
// links only where they stand in folders that no other user may write: a link met in a shared
// folder, or a file of more than one hard link in one, gives LeftAlone and nothing of it is read
// or written. Each name is opened with O_NOFOLLOW and judged by fstat on what was opened, never
// by a name looked up before. A last name that is missing gives Failed with ENOENT and the
// folder it would stand in, so that the caller may create it there.
OpenedName openByRule(const std::string& name, int flags);
// The same for a name relative to the folder `start` (opened by the caller), or absolute.
OpenedName openByRuleAt(int start, const std::string& name, int flags);

}  // namespace skarmo::platform
