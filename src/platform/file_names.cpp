/*
 * Opens a name one component at a time, so that each link on the way is seen before it is
 * followed. openByRule keeps a queue of the components still to visit and a descriptor of the
 * folder reached so far; the target of a link goes to the front of that queue. Links, and files
 * with several hard links, are refused in a folder that folderIsShared finds open to other users,
 * judged by its owner, its write bits and its group.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace skarmo::platform {
namespace {

// Links followed for one name at most, as the kernel allows.
constexpr int kMaxLinks = 40;

// Neither the effective user of this process nor root counts as another user.
bool isOtherUser(uid_t user) {
    return user != geteuid() && user != 0;
}

uid_t uidOfUser(const char* name) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        // An unknown member may be anyone.
        return static_cast<uid_t>(-1);
    }
    return found->pw_uid;
}

bool groupHasOtherMember(gid_t group) {
    std::vector<char> buffer(16384);
    ::group entry{};
    ::group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        for (char** member = found->gr_mem; *member != nullptr; ++member) {
            if (isOtherUser(uidOfUser(*member))) {
                return true;
            }
        }
    }
    // Users whose own group it is are members without being listed.
    bool other = false;
    setpwent();
    passwd entryOfUser{};
    passwd* user = nullptr;
    std::vector<char> userBuffer(4096);
    // The walk stops at the first other user; otherwise it ends when getpwent_r returns nonzero,
    // as it does after the last entry.
    while (!other && getpwent_r(&entryOfUser, userBuffer.data(), userBuffer.size(), &user) == 0) {
        other = user->pw_gid == group && isOtherUser(user->pw_uid);
    }
    endpwent();
    return other;
}

std::deque<std::string> componentsOf(const std::string& path) {
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty parts and "." are dropped while ".." is kept, so "a//./b/" gives "a", "b" and then
        // the closing "." added below.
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
        // readlinkat cuts a long target short without an error, so a result that fills the buffer
        // may be incomplete and is read again with twice the room: 256 bytes, then 512.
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

bool folderIsShared(int folder) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        // A folder that cannot be examined counts as shared, which is the stricter answer.
        return true;
    }
    return isOtherUser(status.st_uid) || (status.st_mode & S_IWOTH) != 0 ||
           ((status.st_mode & S_IWGRP) != 0 && groupHasOtherMember(status.st_gid));
}

OpenedName openByRule(const std::string& name, int flags) {
    std::deque<std::string> pending = componentsOf(name);
    Descriptor folder = openFolder(name.starts_with('/') ? "/" : ".");
    int links = 0;
    while (folder.valid() && !pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        const bool last = pending.empty();
        // The caller's flags apply to the last component only. O_NONBLOCK keeps a read-only open
        // of a FIFO from waiting for a writer.
        const int mode = last ? flags | O_NONBLOCK : O_PATH;
        Descriptor next(openat(folder.get(), component.c_str(), mode | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (next.valid() && fstat(next.get(), &status) != 0) {
            return failed(errno);
        }
        // With O_NOFOLLOW, an O_PATH open succeeds on the link itself, while an ordinary open of a
        // link fails with ELOOP; either way it is a link.
        const bool isLink = next.valid() ? S_ISLNK(status.st_mode) : errno == ELOOP;
        if (!next.valid() && !isLink) {
            const int error = errno;
            if (!last || error != ENOENT) {
                return failed(error);
            }
            OpenedName missing = failed(ENOENT);
            // A missing last component still reports its folder and base name. The folder has to
            // be examined before its descriptor is moved away.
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
            // Counted before the link is read, so a name that keeps changing under the retry below
            // also runs into the limit.
            if (++links > kMaxLinks) {
                return failed(ELOOP);
            }
            if (!readLink(folder.get(), component, target)) {
                // No longer a link: look again at what stands there now.
                pending.push_front(component);
                continue;
            }
            const std::deque<std::string> inTarget = componentsOf(target);
            // With "a/b" where a links to "../x", the queue holding "b" becomes "..", "x", "b",
            // resolved from the folder that contains a.
            pending.insert(pending.begin(), inTarget.begin(), inTarget.end());
            if (target.starts_with('/')) {
                folder = openFolder("/");
            }
            // Reached when the last component links to ".", which leaves nothing to open but a
            // folder.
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
    // The loop ends here either because a folder could not be opened or because the name had no
    // components, as with ".".
    return failed(folder.valid() ? EISDIR : errno);
}

}  // namespace skarmo::platform
