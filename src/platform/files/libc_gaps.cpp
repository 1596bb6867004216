#include "platform/files/libc_gaps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstdio>

#include "platform/files/descriptor.h"

namespace skarmo::platform {

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    return renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

bool folderIsAppendOnly(int folder) {
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return readable.valid() && ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_APPEND_FL) != 0;
}

}  // namespace skarmo::platform
