#include "platform/files/table_turn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace skarmo::platform {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{10};
// Files the name may move on to while the turn waits, one per save made meanwhile.
constexpr int kMaxFiles = 100;

enum class Lock { Taken, Busy, Impossible };

Lock tryLock(int file) {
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

TableTurn::Clock::time_point TableTurn::patienceFromNow() {
    return Clock::now() + kPatience;
}

TableTurn::TableTurn(const std::string& name, Clock::time_point waitUntil) {
    for (int files = 0; files < kMaxFiles; ++files) {
        // A file that may be written but not read still takes turns; one that may only be read
        // is read.
        readable_ = writable_ = true;
        target_ = openByRule(name, O_RDWR);
        if (target_.status == FileStatus::Failed && target_.error == EACCES) {
            readable_ = false;
            target_ = openByRule(name, O_WRONLY);
        }
        if (target_.status == FileStatus::Failed && target_.error == EACCES) {
            readable_ = true;
            writable_ = false;
            target_ = openByRule(name, O_RDONLY);
        }
        openError_ = target_.status == FileStatus::Failed ? target_.error : 0;
        if (target_.status != FileStatus::Done) {
            leftAlone_ = target_.status == FileStatus::LeftAlone;
            readable_ = writable_ = false;
            return;
        }
        identity_ = FileIdentity::of(target_.fileStatus);
        regular_ = S_ISREG(target_.fileStatus.st_mode);
        if (!regular_) {
            return;
        }
        const int file = target_.file.get();
        Lock lock = tryLock(file);
        while (lock == Lock::Busy && Clock::now() < waitUntil) {
            std::this_thread::sleep_for(kRetryInterval);
            lock = tryLock(file);
        }
        struct stat named {};
        if (fstat(file, &target_.fileStatus) != 0) {
            openError_ = errno;
            return;
        }
        identity_ = FileIdentity::of(target_.fileStatus);
        if (lock == Lock::Busy) {
            busy_ = holderOf(file);
            return;
        }
        if (lock != Lock::Taken) {
            return;
        }
        // A save may have replaced the file while this turn waited for it.
        if (fstatat(target_.folder.get(), target_.base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, target_.fileStatus)) {
            held_ = true;
            return;
        }
    }
    busy_ = "it kept being replaced while this game waited for it";
}

TableTurn::~TableTurn() {
    // The lock goes first: the sweep is no part of the turn.
    target_.file.close();
    if (saved_ && target_.folder.valid()) {
        removeStaleTemporaries(target_.folder.get(), target_.base);
    }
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
    if (!readable_) {
        return std::strerror(EACCES);
    }
    return {};
}

FileOutcome TableTurn::readLines(const std::function<bool(std::string_view line)>& each) {
    if (leftAlone_) {
        return {FileStatus::LeftAlone, 0};
    }
    if (openError_ != 0) {
        return {FileStatus::Failed, openError_};
    }
    if (!regular_) {
        return {FileStatus::Failed, EINVAL};
    }
    if (!readable_) {
        return {FileStatus::Failed, EACCES};
    }
    if (lseek(target_.file.get(), 0, SEEK_SET) != 0) {
        return {FileStatus::Failed, errno};
    }
    return readLinesOf(target_.file.get(), each, kBounds);
}

FileOutcome TableTurn::writeLines(const LineSource& lines) {
    if (busy()) {
        return {FileStatus::Failed, EWOULDBLOCK};
    }
    if (identity_.exists && !writable_) {
        return {FileStatus::Failed, EACCES};
    }
    saved_ = true;
    return saveLines(target_, lines, &identity_);
}

}  // namespace skarmo::platform
