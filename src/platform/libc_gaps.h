#pragma once

#include <pwd.h>

#include <cstddef>

// Two calls of Linux's C library that emscripten's lacks, for the file services: on Linux the
// calls themselves; under emscripten, whose file system knows one user and no hard links, what
// they come to there. libc_gaps.cpp also defines, for emscripten, the calls its headers declare
// but its library lacks: fallocate() and the extended attributes of a descriptor.
namespace skarmo::platform {

// renameat2() with RENAME_NOREPLACE: -1 with EEXIST where `to` already stands.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// getpwent_r(): 0 with the next user of the user database in `user`, an error number at its
// end.
int nextUser(passwd* entry, char* buffer, std::size_t size, passwd** user);

}  // namespace skarmo::platform
