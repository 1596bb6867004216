#include "platform/files/libc_gaps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/files/descriptor.h"

namespace skarmo::platform {

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    return renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

bool folderIsAppendOnly(int folder) {
    // Opened anew for reading, since ioctl() fails on a descriptor opened as a path only; any
    // failure gives false.
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return readable.valid() && ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_APPEND_FL) != 0;
}

bool otherUsersMayShareFiles() {
    return true;
}

std::vector<std::pair<off_t, off_t>> holesOf(int fd, off_t end) {
    std::vector<std::pair<off_t, off_t>> holes;
    for (off_t at = 0; at < end;) {
        const off_t hole = lseek(fd, at, SEEK_HOLE);
        if (hole < 0 || hole >= end) {
            break;
        }
        const off_t data = lseek(fd, hole, SEEK_DATA);
        // No data after the hole means it runs to the file's end. With `end` 6000, a hole from
        // 4096 to 8192 is cut to [4096, 6000).
        const off_t holeEnd = data < 0 ? end : std::min(data, end);
        holes.emplace_back(hole, holeEnd);
        at = holeEnd;
    }
    return holes;
}

}  // namespace skarmo::platform
