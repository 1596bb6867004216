#include "platform/files/libc_gaps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>

namespace skarmo::platform {

// One page runs one program at a time on its file system, and the pages that share it take
// turns under the backend's lock: nothing can stand up between the look and the rename.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    struct stat standing {};
    if (fstatat(toFolder, to, &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(fromFolder, from, toFolder, to);
}

bool otherUsersMayShareFiles() {
    return false;
}

// Its files live in memory, whole.
std::vector<std::pair<off_t, off_t>> holesOf(int fd, off_t end) {
    static_cast<void>(fd);
    static_cast<void>(end);
    return {};
}

// Its folders carry no attributes.
bool folderIsAppendOnly(int folder) {
    static_cast<void>(folder);
    return false;
}

}  // namespace skarmo::platform

// Its files live in memory, where there is no space to run out of and to reserve, and carry no
// extended attributes.
extern "C" {
int fallocate(int file, int mode, off_t offset, off_t length) {
    static_cast<void>(file);
    static_cast<void>(mode);
    static_cast<void>(offset);
    static_cast<void>(length);
    return 0;
}

ssize_t flistxattr(int file, char* names, size_t size) {
    static_cast<void>(file);
    static_cast<void>(names);
    static_cast<void>(size);
    return 0;
}

ssize_t fgetxattr(int file, const char* name, void* value, size_t size) {
    static_cast<void>(file);
    static_cast<void>(name);
    static_cast<void>(value);
    static_cast<void>(size);
    errno = ENODATA;
    return -1;
}

int fsetxattr(int file, const char* name, const void* value, size_t size, int flags) {
    static_cast<void>(file);
    static_cast<void>(name);
    static_cast<void>(value);
    static_cast<void>(size);
    static_cast<void>(flags);
    errno = ENOTSUP;
    return -1;
}
}
