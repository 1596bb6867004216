/*
 * Takes the write lock on a named file and records which file that was, so that a save can tell
 * whether it has changed since. The constructor does all the work: it opens the name, waits for
 * the lock, then checks that the name still leads to the locked file, starting over if not. Every
 * way out leaves fields from which held(), busy() and problem() answer. Live turns form a stack
 * through previous_, with the newest in current().
 */
#include "platform/table_turn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace skarmo::platform {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{10};
// Files the name may move on to while the turn waits, one per save made meanwhile.
constexpr int kMaxFiles = 100;

TableTurn*& current() {
    static TableTurn* turn = nullptr;
    return turn;
}

enum class Lock { Taken, Busy, Impossible };

Lock tryLock(int file) {
    // The zeroed start and length cover the whole file, however far it grows; open file
    // description locks also require l_pid to be zero.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(file, F_OFD_SETLK, &whole) == 0) {
            return Lock::Taken;
        }
        if (errno != EINTR) {
            return errno == EAGAIN || errno == EACCES ? Lock::Busy : Lock::Impossible;
        }
    }
}

// Who holds the lock that keeps `file` busy, as far as the system says: the process of a
// classic record lock; an open file description lock belongs to no process.
std::string holderOf(int file) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(file, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) {
        return "a lock on it is held by process " + std::to_string(probe.l_pid);
    }
    return "a lock on it is held by another program";
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// Two missing files are equal whatever their other fields hold. Size and time catch a file
// rewritten in place, which keeps its device and inode.
bool FileIdentity::operator==(const FileIdentity& other) const {
    if (!exists || !other.exists) {
        return exists == other.exists;
    }
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

TableTurn::Clock::time_point TableTurn::patienceFromNow() {
    return Clock::now() + kPatience;
}

TableTurn::TableTurn(std::string name, Clock::time_point waitUntil)
    : name_(std::move(name)), previous_(current()) {
    current() = this;
    // All passes share the one deadline, so a replaced file does not extend the wait, yet each
    // newly opened file gets at least one try at the lock.
    for (int files = 0; files < kMaxFiles; ++files) {
        OpenedName opened = openByRule(name_, O_RDWR);
        openError_ = opened.status == FileStatus::Failed ? opened.error : 0;
        // openError_ keeps EACCES even if the second open succeeds, so problem() still reports
        // that the file cannot be read.
        if (openError_ == EACCES) {
            // A file that may be written but not read still takes turns.
            opened = openByRule(name_, O_WRONLY);
        }
        if (opened.status == FileStatus::LeftAlone) {
            leftAlone_ = true;
            return;
        }
        if (opened.status == FileStatus::Failed) {
            return;
        }
        identity_ = FileIdentity::of(opened.fileStatus);
        regular_ = S_ISREG(opened.fileStatus.st_mode);
        if (!regular_) {
            return;
        }
        Lock lock = tryLock(opened.file.get());
        while (lock == Lock::Busy && Clock::now() < waitUntil) {
            std::this_thread::sleep_for(kRetryInterval);
            lock = tryLock(opened.file.get());
        }
        struct stat locked {};
        struct stat named {};
        if (fstat(opened.file.get(), &locked) != 0) {
            return;
        }
        // Taken again now that the wait is over, as the file may have been written in place
        // meanwhile.
        identity_ = FileIdentity::of(locked);
        if (lock == Lock::Busy) {
            busy_ = holderOf(opened.file.get());
            return;
        }
        // Locking failed for a reason other than a rival: the turn goes on without the lock,
        // neither held nor busy.
        if (lock != Lock::Taken) {
            return;
        }
        // A save may have replaced the file while this turn waited for it.
        if (fstatat(opened.folder.get(), opened.base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, locked)) {
            // The lock lasts only while the descriptor is open, so the turn keeps it.
            file_ = std::move(opened.file);
            held_ = true;
            return;
        }
    }
    busy_ = "it kept being replaced while this game waited for it";
}

TableTurn::~TableTurn() {
    // Turns must end in the reverse order of their making, or current() would point to one already
    // gone.
    current() = previous_;
}

std::string TableTurn::problem() const {
    if (leftAlone_) {
        return kSharedFolderRefusal;
    }
    if (openError_ != 0) {
        return std::strerror(openError_);
    }
    if (!regular_) {
        return "not a regular file";
    }
    if (!busy_.empty()) {
        return busy_;
    }
    return {};
}

// Only the newest turn is looked at, and names are compared as text: another path to the same file
// finds nothing.
TableTurn* TableTurn::of(const std::string& name) {
    TableTurn* turn = current();
    return turn != nullptr && turn->name_ == name ? turn : nullptr;
}

}  // namespace skarmo::platform
