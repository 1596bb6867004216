#pragma once

// A call of Linux's C library that emscripten's lacks, for the file services: on Linux the
// call itself; under emscripten, whose file system knows one user and no hard links, what
// it comes to there. libc_gaps.cpp also defines, for emscripten, the calls its headers declare
// but its library lacks: fallocate() and the extended attributes of a descriptor.
namespace skarmo::platform {

// renameat2() with RENAME_NOREPLACE: -1 with EEXIST where `to` already stands.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace skarmo::platform
