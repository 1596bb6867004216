#include "platform/files/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/libc_gaps.h"

namespace skarmo::platform {
namespace {

// What one read of a file asks for: large enough that the system calls cost nothing beside the
// splitting of the lines.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;
// Bytes gathered before each write of a save.
constexpr std::size_t kChunk = std::size_t{1} << 18;
// A temporary older than this is left over from a save that was killed.
constexpr time_t kStaleSeconds = 60;
// Names of the folder a sweep reads at most, so that a folder of millions costs a save nothing.
constexpr int kSweptNames = 256;
// buildTemporary(): the new file could not keep the old one's owner, group or attributes.
constexpr int kAttributesLost = -1;

struct Seam {
    std::function<void()> beforeRename;
    bool unnamedTemporaries = true;
};

std::optional<Seam>& seam() {
    static std::optional<Seam> installed;
    return installed;
}

FileOutcome done() {
    return {};
}

FileOutcome failure(int error) {
    return {FileStatus::Failed, error};
}

FileOutcome changed() {
    return {FileStatus::Changed, 0};
}

// A name in a folder that is unlinked again unless the name is handed on.
class TemporaryName {
public:
    explicit TemporaryName(int folder) : folder_(folder) {}
    ~TemporaryName() {
        if (!name_.empty()) {
            unlinkat(folder_, name_.c_str(), 0);
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::string& get() const { return name_; }
    void hold(std::string name) { name_ = std::move(name); }
    void handOn() { name_.clear(); }

private:
    int folder_;
    std::string name_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::size_t sizeOf(const LineSource& lines) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < lines.count; ++i) {
        size += lines.line(i).size() + 2;
    }
    return size;
}

// Writes every line and its CR LF at the file's offset, gathered into large chunks; a line
// larger than a chunk goes out on its own. 0, or the errno value of the failed write.
int writeContent(int fd, const LineSource& lines) {
    std::vector<char> chunk;
    chunk.reserve(kChunk);
    const auto flushChunk = [&] {
        const bool written = writeAll(fd, std::string_view(chunk.data(), chunk.size()));
        chunk.clear();
        return written;
    };
    for (std::size_t i = 0; i < lines.count; ++i) {
        const std::string_view line = lines.line(i);
        if (chunk.size() + line.size() + 2 > kChunk) {
            if (!flushChunk()) {
                return errno;
            }
            if (line.size() + 2 > kChunk) {
                if (!writeAll(fd, line) || !writeAll(fd, "\r\n")) {
                    return errno;
                }
                continue;
            }
        }
        chunk.insert(chunk.end(), line.begin(), line.end());
        chunk.push_back('\r');
        chunk.push_back('\n');
    }
    return flushChunk() ? 0 : errno;
}

// Devices and FIFOs cannot be flushed; everything else must be.
bool flush(int fd) {
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Flushes the folder's list of names. A folder the caller may not read cannot be opened to be
// flushed; its rename is left to the system to make lasting.
FileOutcome flushFolder(int folder) {
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid() || flush(readable.get())) {
        return done();
    }
    return failure(errno);
}

std::string temporaryPrefix(const std::string& base) {
    return "." + base + ".";
}

// A name beside `base` that no other writer is likely to pick at the same moment:
// .BASE.PID.NANOSECONDS.COUNTER.tmp
std::string temporaryNameFor(const std::string& base) {
    static unsigned counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return temporaryPrefix(base) + std::to_string(getpid()) + "." + std::to_string(now.tv_nsec) +
           "." + std::to_string(++counter) + ".tmp";
}

bool isTemporaryOf(std::string_view name, const std::string& base) {
    const std::string prefix = temporaryPrefix(base);
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix) ||
        name.size() <= prefix.size() + kSuffix.size()) {
        return false;
    }
    name = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    int numbers = 0;
    for (std::size_t start = 0; start <= name.size(); ++numbers) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view number = name.substr(start, dot - start);
        if (number.empty() || !std::all_of(number.begin(), number.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        start = dot + 1;
    }
    return numbers == 3;
}

// Names the unnamed file `file` in `folder` under a fresh temporary name.
bool linkUnnamed(int file, int folder, const std::string& base, TemporaryName& temporary) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(base);
        if (linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)) {
            temporary.hold(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

int createNamed(int folder, const std::string& base, mode_t mode, TemporaryName& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(base);
        const int fd = openat(folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary.hold(name);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool keepOwner(int file, const struct stat& old) {
    struct stat mine {};
    if (fstat(file, &mine) != 0) {
        return false;
    }
    return (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) ||
           fchown(file, old.st_uid, old.st_gid) == 0;
}

// Copies every extended attribute that `from` shows the caller (its ACL among them).
bool copyExtendedAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP;
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) {
        return false;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0) {
            return false;
        }
        value.resize(static_cast<std::size_t>(length));
        if (fgetxattr(from, name, value.data(), value.size()) != length ||
            fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The old file that a replacement takes the place of.
struct OldFile {
    int fd;
    const struct stat& status;
};

// Gives the new file the old one's owner, group, extended attributes and permission bits, in
// that order (a change of owner clears the set-user-ID bits), then its content. 0, an errno
// value, or kAttributesLost.
int fill(int file, const OldFile* old, const LineSource& lines) {
    if (old != nullptr) {
        if (!keepOwner(file, old->status) || !copyExtendedAttributes(old->fd, file)) {
            return kAttributesLost;
        }
        if (fchmod(file, old->status.st_mode & 07777) != 0) {
            return errno;
        }
    }
    if (const int error = writeContent(file, lines); error != 0) {
        return error;
    }
    return fsync(file) == 0 ? 0 : errno;
}

void beforeRename() {
    if (seam() && seam()->beforeRename) {
        seam()->beforeRename();
    }
}

// Builds the complete new file in `folder` under a temporary name. Where the file system allows,
// it stays unnamed until complete, so that a crash leaves nothing behind; where the kernel then
// refuses to name it (before 6.10 without /proc, or in a sandbox), it is written again under a
// temporary name from the start. 0, an errno value, or kAttributesLost.
int buildTemporary(int folder, const std::string& base, const OldFile* old, const LineSource& lines,
                   TemporaryName& temporary) {
    // A new file gets its bits less the umask from the kernel; an old file's bits are copied
    // once its owner is.
    const mode_t mode = old == nullptr ? lines.newFileMode : 0600;
    if (!seam() || seam()->unnamedTemporaries) {
        Descriptor unnamed(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed.valid()) {
            if (const int error = fill(unnamed.get(), old, lines); error != 0) {
                return error;
            }
            beforeRename();
            if (linkUnnamed(unnamed.get(), folder, base, temporary)) {
                return unnamed.close() ? 0 : errno;
            }
        }
    }
    Descriptor named(createNamed(folder, base, mode, temporary));
    if (!named.valid()) {
        return errno;
    }
    if (const int error = fill(named.get(), old, lines); error != 0) {
        return error;
    }
    beforeRename();
    return named.close() ? 0 : errno;
}

// What the name in `folder` gives now.
FileIdentity identityAt(int folder, const std::string& base) {
    struct stat status {};
    if (fstatat(folder, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    return FileIdentity::of(status);
}

// Reserves the space for the `size` bytes of an in-place write over `oldSize` bytes, so that no
// write can then fail for want of it; a reservation that fails gives back what it took (the
// holes it filled and what it added past the end). 0 or an errno value.
int reserve(int fd, off_t size, off_t oldSize) {
    if (size == 0) {
        return 0;
    }
    const std::vector<std::pair<off_t, off_t>> holes = holesOf(fd, std::min(size, oldSize));
    int reserved = 0;
    do {
        reserved = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (reserved != 0 && errno == EINTR);
    if (reserved == 0) {
        return 0;
    }
    const int error = errno;
    constexpr int kGiveBack = FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE;
    for (const auto& [start, end] : holes) {
        fallocate(fd, kGiveBack, start, end - start);
    }
    if (size > oldSize) {
        fallocate(fd, kGiveBack, oldSize, size - oldSize);
    }
    return error;
}

// While alive, a write past the file-size limit fails with EFBIG instead of ending the program.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// Whether the system lets this program write a file of `size` bytes.
bool withinFileSizeLimit(std::size_t size) {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// The save of one name: where the file stands, and what it was when the turn the save is made
// in began, if any.
class Save {
public:
    Save(OpenedName& target, const LineSource& lines, std::size_t size, const FileIdentity* began)
        : target_(target), lines_(lines), size_(static_cast<off_t>(size)), began_(began) {}

    // Replaces the file; empty when it must be written in place instead.
    std::optional<FileOutcome> replace() {
        TemporaryName temporary(target_.folder.get());
        const OldFile old{target_.file.get(), target_.fileStatus};
        const int error =
            buildTemporary(target_.folder.get(), target_.base, &old, lines_, temporary);
        if (error == kAttributesLost) {
            return std::nullopt;
        }
        if (error != 0) {
            return failure(error);
        }
        if (!unchanged()) {
            return changed();
        }
        if (renameat(target_.folder.get(), temporary.get().c_str(), target_.folder.get(),
                     target_.base.c_str()) != 0) {
            // EPERM: a folder that may only be added to, whose attribute was not seen.
            if (errno == EBUSY || errno == EXDEV || errno == EPERM) {
                return std::nullopt;
            }
            return failure(errno);
        }
        temporary.handOn();
        return flushFolder(target_.folder.get());
    }

    // Creates the missing file, never over one that appeared meanwhile.
    FileOutcome create() {
        TemporaryName temporary(target_.folder.get());
        const int folder = target_.folder.get();
        if (const int error = buildTemporary(folder, target_.base, nullptr, lines_, temporary);
            error != 0) {
            return failure(error);
        }
        if (!unchanged()) {
            return changed();
        }
        const char* from = temporary.get().c_str();
        if (renameWithoutReplacing(folder, from, folder, target_.base.c_str()) == 0) {
            temporary.handOn();
        } else if (errno != EINVAL || linkat(folder, from, folder, target_.base.c_str(), 0) != 0) {
            // A file system that cannot rename without replacing can still link; the temporary
            // name then goes with the TemporaryName.
            return errno == EEXIST ? changed() : failure(errno);
        }
        return flushFolder(folder);
    }

    FileOutcome writeInPlace() {
        const int fd = target_.file.get();
        if (!unchanged()) {
            return changed();
        }
        if (const int error = reserve(fd, size_, target_.fileStatus.st_size); error != 0) {
            return failure(error);
        }
        if (lseek(fd, 0, SEEK_SET) != 0) {
            return failure(errno);
        }
        if (const int error = writeContent(fd, lines_); error != 0) {
            return failure(error);
        }
        if (ftruncate(fd, size_) != 0 || fsync(fd) != 0) {
            return failure(errno);
        }
        return done();
    }

    // A FIFO or a device: written to as it is, without waiting for a reader that does not read.
    FileOutcome writeStream() {
        const int fd = target_.file.get();
        if (const int error = writeContent(fd, lines_); error != 0) {
            return failure(error);
        }
        return flush(fd) ? done() : failure(errno);
    }

    bool mustWriteInPlace() const {
        const struct stat& old = target_.fileStatus;
        const int folder = target_.folder.get();
        struct stat status {};
        if (old.st_nlink > 1 || faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0 ||
            fstat(folder, &status) != 0 || folderIsAppendOnly(folder)) {
            return true;
        }
        // In a sticky folder, such as a shared /tmp, only the owner of the file or of the folder
        // may rename over the file.
        const uid_t caller = geteuid();
        return (status.st_mode & S_ISVTX) != 0 && caller != 0 && old.st_uid != caller &&
               status.st_uid != caller;
    }

private:
    bool unchanged() const {
        return began_ == nullptr || identityAt(target_.folder.get(), target_.base) == *began_;
    }

    OpenedName& target_;
    const LineSource& lines_;
    off_t size_;
    const FileIdentity* began_;
};

}  // namespace

TextFile::~TextFile() {
    close();
}

bool TextFile::openForReading(const std::string& name) {
    close();
    // Opened non-blocking, so that a FIFO is seen for what it is before anyone writes to it.
    OpenedName opened = openByRule(name, O_RDONLY);
    if (opened.status != FileStatus::Done || !S_ISREG(opened.fileStatus.st_mode)) {
        return false;
    }
    file_ = std::move(opened.file);
    failed_ = false;
    return true;
}

bool TextFile::readLines(const std::function<bool(std::string_view line)>& each) {
    if (!file_.valid()) {
        return false;
    }
    const FileOutcome read = readLinesOf(file_.get(), each, {});
    failed_ = read.status == FileStatus::Failed && read.error != ECANCELED;
    return read.status == FileStatus::Done;
}

bool TextFile::close() {
    if (!file_.valid()) {
        return false;
    }
    return file_.close() && !failed_;
}

FileOutcome readLinesOf(int fd, const std::function<bool(std::string_view line)>& each,
                        const ReadBounds& bounds) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return failure(errno);
    }
    if (bounds.fileBytes != 0 && status.st_size > bounds.fileBytes) {
        return {FileStatus::TooLarge, 0};
    }
    // A line is cut out of the block it stands in; only one that runs on into the next block
    // is gathered, in `pending`, whose memory is kept for the next such line, and never past
    // the bound and its CR.
    const std::size_t longest = bounds.lineBytes == 0 ? std::string::npos : bounds.lineBytes;
    const std::size_t mostLines = bounds.lines == 0 ? std::string::npos : bounds.lines;
    std::vector<char> block(kReadBlockBytes);
    std::string pending;
    std::size_t lines = 0;
    // 1 when the line was handed on, 0 when `each` stopped, -1 when it is too long or too many.
    const auto handOn = [&each, &lines, longest, mostLines](std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > longest || ++lines > mostLines) {
            return -1;
        }
        return each(line) ? 1 : 0;
    };
    const auto ended = [](int handed) {
        return handed < 0 ? FileOutcome{FileStatus::TooLarge, 0} : failure(ECANCELED);
    };
    off_t total = 0;
    for (;;) {
        // One byte past the bound is enough to know the file passes it.
        std::size_t wanted = block.size();
        if (bounds.fileBytes != 0) {
            wanted = std::min(wanted, static_cast<std::size_t>(bounds.fileBytes - total) + 1);
        }
        const ssize_t got = read(fd, block.data(), wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failure(errno);
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (bounds.fileBytes != 0 && total > bounds.fileBytes) {
            return {FileStatus::TooLarge, 0};
        }
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        for (std::size_t end = rest.find('\n'); end != std::string_view::npos;
             end = rest.find('\n')) {
            int handed = 0;
            if (pending.empty()) {
                handed = handOn(rest.substr(0, end));
            } else {
                pending.append(rest.substr(0, end));
                handed = handOn(pending);
                pending.clear();
            }
            if (handed != 1) {
                return ended(handed);
            }
            rest.remove_prefix(end + 1);
        }
        if (longest != std::string::npos && pending.size() + rest.size() > longest + 1) {
            return {FileStatus::TooLarge, 0};
        }
        pending.append(rest);
    }
    // The last line, with no LF after it: a CR that is the file's last byte goes with the end.
    if (const int handed = pending.empty() ? 1 : handOn(pending); handed != 1) {
        return ended(handed);
    }
    return done();
}

FileReading readOutsideFile(const std::string& name, const ReadBounds& bounds,
                            const std::function<bool(std::string_view line)>& each) {
    const OpenedName opened = openByRule(name, O_RDONLY);
    if (opened.status == FileStatus::LeftAlone) {
        return {{FileStatus::LeftAlone, 0}, kSharedFolderRefusal};
    }
    if (opened.status != FileStatus::Done) {
        return {failure(opened.error), std::strerror(opened.error)};
    }
    if (S_ISDIR(opened.fileStatus.st_mode)) {
        return {failure(EISDIR), std::strerror(EISDIR)};
    }
    if (!S_ISREG(opened.fileStatus.st_mode)) {
        return {failure(EINVAL), "not a regular file"};
    }
    const FileOutcome read = readLinesOf(opened.file.get(), each, bounds);
    switch (read.status) {
        case FileStatus::TooLarge:
            return {read, "too large"};
        case FileStatus::Failed:
            return {read, read.error == ECANCELED ? "" : std::strerror(read.error)};
        case FileStatus::Done:
        case FileStatus::LeftAlone:
        case FileStatus::Changed:
            break;
    }
    return {read, {}};
}

FileOutcome saveLines(OpenedName& target, const LineSource& lines, const FileIdentity* began) {
    const FileSizeSignalIgnored fileSizeSignal;
    const bool missing =
        target.status == FileStatus::Failed && target.error == ENOENT && target.folder.valid();
    if (target.status == FileStatus::LeftAlone) {
        return {FileStatus::LeftAlone, 0};
    }
    if (target.status == FileStatus::Failed && !missing) {
        return failure(target.error);
    }
    // Known before the first byte, so that no write is cut short by the limit.
    const std::size_t size = sizeOf(lines);
    if ((S_ISREG(target.fileStatus.st_mode) || missing) && !withinFileSizeLimit(size)) {
        return failure(EFBIG);
    }
    Save save(target, lines, size, began);
    if (missing) {
        return save.create();
    }
    if (!S_ISREG(target.fileStatus.st_mode)) {
        // Where another user may put one in the file's place, a FIFO or a device is his to
        // read or to make the game wait on.
        return target.sharedFolder ? FileOutcome{FileStatus::LeftAlone, 0} : save.writeStream();
    }
    if (!save.mustWriteInPlace()) {
        if (const std::optional<FileOutcome> replaced = save.replace()) {
            return *replaced;
        }
    }
    return save.writeInPlace();
}

void removeStaleTemporaries(int folder, const std::string& base) {
    Descriptor listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> names(fdopendir(listing.get()), closedir);
    if (!names) {
        return;
    }
    listing.release();
    const time_t now = std::time(nullptr);
    const uid_t caller = geteuid();
    int looked = 0;
    while (const dirent* entry = looked++ < kSweptNames ? readdir(names.get()) : nullptr) {
        struct stat status {};
        if (isTemporaryOf(entry->d_name, base) &&
            fstatat(dirfd(names.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == caller && status.st_nlink == 1 &&
            status.st_mtime < now - kStaleSeconds) {
            unlinkat(dirfd(names.get()), entry->d_name, 0);
        }
    }
}

FileOutcome writeLines(const std::string& name, const LineSource& lines) {
    return writeLinesIn(AT_FDCWD, name, lines);
}

FileOutcome writeLinesIn(int folder, const std::string& name, const LineSource& lines) {
    OpenedName target = openByRuleAt(folder, name, O_WRONLY);
    const FileOutcome outcome = saveLines(target, lines, nullptr);
    if (target.folder.valid()) {
        removeStaleTemporaries(target.folder.get(), target.base);
    }
    return outcome;
}

WriteLinesSeam::WriteLinesSeam(std::function<void()> beforeRename, bool unnamedTemporaries) {
    seam() = Seam{std::move(beforeRename), unnamedTemporaries};
}

WriteLinesSeam::~WriteLinesSeam() {
    seam().reset();
}

}  // namespace skarmo::platform
