#include "platform/file_names.h"

#include <sys/stat.h>

#include <cerrno>

namespace skarmo::platform {

bool nameExists(const std::string& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) {
        return true;
    }
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace skarmo::platform
