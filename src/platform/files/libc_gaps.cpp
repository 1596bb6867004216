#include "platform/files/libc_gaps.h"

#include <fcntl.h>

#include <cstdio>

namespace skarmo::platform {

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    return renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

}  // namespace skarmo::platform
