/*
 * Chooses the state folder by text alone, and creates, lists and deletes on disk in separate calls
 * that share no state. The path from stateFolder() may not exist until makeFolders() has run on
 * it. Failures come back as errno values, except from folderNames(), which has only its list to
 * return.
 */
#include "platform/files/folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

namespace skarmo::platform {
namespace {

std::string absolute(const char* value) {
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

int makeOne(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) {
        return 0;
    }
    // Saved first, because stat() below may overwrite errno.
    const int error = errno;
    struct stat status {};
    if (error == EEXIST) {
        // stat() follows links, so a link to a folder passes as one.
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    return error;
}

}  // namespace

std::string stateFolder(const char* xdgStateHome, const char* home) {
    const std::string state = absolute(xdgStateHome);
    if (!state.empty()) {
        return state + "/skarmo";
    }
    const std::string own = absolute(home);
    if (!own.empty()) {
        return own + "/.local/state/skarmo";
    }
    return {};
}

int makeFolders(const std::string& path) {
    // The search starts at 1 to skip the root's slash: /a/b makes /a here and /a/b after the loop.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const int error = makeOne(path.substr(0, slash));
        if (error != 0) {
            return error;
        }
    }
    return makeOne(path);
}

std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
    if (!folder) {
        return names;
    }
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    // readdir() promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

int removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace skarmo::platform
