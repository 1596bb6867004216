#include "platform/files/file_names.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace skarmo::platform {
namespace {

// Links followed for one name at most, as the kernel allows.
constexpr int kMaxLinks = 40;

bool isOtherUser(uid_t user) {
    return user != geteuid() && user != 0;
}

// The largest entry a lookup makes room for; one longer counts as cut short.
constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 24;

// Runs a reentrant lookup of the user or group database, giving it a larger buffer each time
// the entry does not fit. False when the entry is missing, the lookup failed or it did not fit.
template <typename Entry, typename Lookup>
bool lookUp(std::vector<char>& buffer, Entry& entry, const Lookup& lookup) {
    for (std::size_t size = 1024; size <= kMaxEntryBytes; size *= 2) {
        buffer.resize(size);
        Entry* found = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        if (error != ERANGE) {
            return error == 0 && found != nullptr;
        }
    }
    return false;
}

// The player's own group: the player's primary group, named as the player, with no other
// member listed. Users whose primary group a group is are not listed in its entry, and only
// walking the whole user database would find them; a group named as the player is taken to be
// the player's alone, any other counts as shared.
bool isPlayersOwnGroup(gid_t group) {
    std::vector<char> userBuffer;
    passwd player{};
    if (!lookUp(userBuffer, player,
                [](passwd* entry, char* buffer, std::size_t size, passwd** found) {
                    return getpwuid_r(geteuid(), entry, buffer, size, found);
                }) ||
        player.pw_gid != group) {
        return false;
    }
    std::vector<char> groupBuffer;
    ::group own{};
    if (!lookUp(groupBuffer, own,
                [group](::group* entry, char* buffer, std::size_t size, ::group** found) {
                    return getgrgid_r(group, entry, buffer, size, found);
                }) ||
        std::strcmp(own.gr_name, player.pw_name) != 0) {
        return false;
    }
    for (char** member = own.gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, player.pw_name) != 0) {
            return false;
        }
    }
    return true;
}

std::deque<std::string> componentsOf(const std::string& path) {
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start && path.compare(start, end - start, ".") != 0) {
            components.push_back(path.substr(start, end - start));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // A name that ends in a slash is a folder's.
    if (path.ends_with('/')) {
        components.emplace_back(".");
    }
    return components;
}

// The target of the link `name` in `folder`; false with errno set when it is not a link.
bool readLink(int folder, const std::string& name, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

Descriptor openFolder(const char* path) {
    return Descriptor(open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

OpenedName failed(int error) {
    OpenedName result;
    result.status = FileStatus::Failed;
    result.error = error;
    return result;
}

OpenedName leftAlone() {
    OpenedName result;
    result.status = FileStatus::LeftAlone;
    return result;
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    if (!exists || !other.exists) {
        return exists == other.exists;
    }
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool folderIsShared(int folder) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return true;
    }
    return isOtherUser(status.st_uid) || (status.st_mode & S_IWOTH) != 0 ||
           ((status.st_mode & S_IWGRP) != 0 && !isPlayersOwnGroup(status.st_gid));
}

OpenedName openByRule(const std::string& name, int flags) {
    return openByRuleAt(AT_FDCWD, name, flags);
}

OpenedName openByRuleAt(int start, const std::string& name, int flags) {
    std::deque<std::string> pending = componentsOf(name);
    Descriptor folder = name.starts_with('/')
                            ? openFolder("/")
                            : Descriptor(openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (folder.valid() && !pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        const bool last = pending.empty();
        const int mode = last ? flags | O_NONBLOCK : O_PATH;
        Descriptor next(openat(folder.get(), component.c_str(), mode | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (next.valid() && fstat(next.get(), &status) != 0) {
            return failed(errno);
        }
        const bool isLink = next.valid() ? S_ISLNK(status.st_mode) : errno == ELOOP;
        if (!next.valid() && !isLink) {
            const int error = errno;
            if (!last || error != ENOENT) {
                return failed(error);
            }
            OpenedName missing = failed(ENOENT);
            missing.sharedFolder = folderIsShared(folder.get());
            missing.folder = std::move(folder);
            missing.base = component;
            return missing;
        }
        if (isLink) {
            if (folderIsShared(folder.get())) {
                return leftAlone();
            }
            std::string target;
            if (++links > kMaxLinks) {
                return failed(ELOOP);
            }
            if (!readLink(folder.get(), component, target)) {
                // No longer a link: look again at what stands there now.
                pending.push_front(component);
                continue;
            }
            const std::deque<std::string> inTarget = componentsOf(target);
            pending.insert(pending.begin(), inTarget.begin(), inTarget.end());
            if (target.starts_with('/')) {
                folder = openFolder("/");
            }
            if (pending.empty()) {
                return failed(EISDIR);
            }
            continue;
        }
        if (!last) {
            if (!S_ISDIR(status.st_mode)) {
                return failed(ENOTDIR);
            }
            folder = std::move(next);
            continue;
        }
        OpenedName opened;
        opened.sharedFolder = folderIsShared(folder.get());
        if (opened.sharedFolder && S_ISREG(status.st_mode) && status.st_nlink > 1) {
            return leftAlone();
        }
        opened.folder = std::move(folder);
        opened.base = component;
        opened.file = std::move(next);
        opened.fileStatus = status;
        return opened;
    }
    return failed(folder.valid() ? EISDIR : errno);
}

}  // namespace skarmo::platform
