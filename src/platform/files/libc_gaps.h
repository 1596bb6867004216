#pragma once

#include <sys/types.h>

#include <utility>
#include <vector>

// The calls of Linux's C library that the file services make and emscripten's lacks: on Linux
// defined in libc_gaps.cpp; in the browser, whose file system knows one user and no hard links,
// in src/platform/web/libc_gaps.cpp, as they come out there, along with the calls emscripten's
// headers declare but its library lacks: fallocate() and the extended attributes of a
// descriptor.
namespace skarmo::platform {

// renameat2() with RENAME_NOREPLACE: -1 with EEXIST where `to` already stands.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// Whether names may only be added to `folder` (its attribute FS_APPEND_FL, chattr +a), so that
// no name in it can be renamed over or removed.
bool folderIsAppendOnly(int folder);

// Whether the file system may hold the files of users other than the caller: on Linux it may;
// the browser's holds one user's alone, whose folders' permission bits tell of no other.
bool otherUsersMayShareFiles();

// The holes of `fd` before `end`, as [start, end) pairs (lseek() with SEEK_HOLE and SEEK_DATA).
std::vector<std::pair<off_t, off_t>> holesOf(int fd, off_t end);

}  // namespace skarmo::platform
