#include "platform/files/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/files/file_names.h"
#include "platform/files/libc_gaps.h"

namespace skarmo::platform {
namespace {

std::string absolute(const char* value) {
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            names.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return names;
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

OwnFolder openOwnFolder(const std::string& path, int owned) {
    OwnFolder result;
    result.folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!result.folder.valid()) {
        result.error = errno;
        result.where = path;
        return result;
    }
    const std::vector<std::string> names = namesOf(path);
    std::string where;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        where.append("/").append(name);
        // A name that stands (a folder, a file or a link) is left as it is and judged below.
        if (mkdirat(result.folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            result.error = errno;
            result.where = where;
            result.folder = Descriptor();
            return result;
        }
        // As a path only: a folder on the way may be one the player can pass through but not list.
        OpenedName next = openByRuleAt(result.folder.get(), name, O_PATH);
        result.folder = std::move(next.file);
        if (next.status == FileStatus::Done && !S_ISDIR(next.fileStatus.st_mode)) {
            next.status = FileStatus::Failed;
            next.error = ENOTDIR;
        }
        const bool mustBeOwn =
            otherUsersMayShareFiles() && i + static_cast<std::size_t>(owned) >= names.size();
        if (next.status != FileStatus::Done || (mustBeOwn && folderIsShared(result.folder.get()))) {
            result.error = next.status == FileStatus::Failed ? next.error : 0;
            result.where = where;
            result.folder = Descriptor();
            return result;
        }
    }
    return result;
}

std::vector<std::string> ownFileNames(int folder) {
    std::vector<std::string> names;
    Descriptor listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) {
        return names;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(listing.get()), closedir);
    if (!entries) {
        return names;
    }
    listing.release();
    while (const dirent* entry = readdir(entries.get())) {
        struct stat status {};
        if (fstatat(dirfd(entries.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == geteuid()) {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace skarmo::platform
