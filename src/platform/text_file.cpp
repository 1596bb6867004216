#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace skarmo::platform {
namespace {

// What one read of a file asks for: large enough that the system calls cost nothing beside the
// splitting of the lines.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;

struct Seam {
    std::function<void()> beforeRename;
    bool unnamedTemporaries = true;
};

std::optional<Seam>& seam() {
    static std::optional<Seam> installed;
    return installed;
}

// A file descriptor that is closed on every path; close() reports whether that succeeded.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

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

std::string contentOf(std::span<const std::string_view> lines) {
    std::string content;
    for (const std::string_view line : lines) {
        content.append(line);
        content.append("\r\n");
    }
    return content;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Devices and FIFOs cannot be flushed; everything else must be.
bool flush(int fd) {
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool clearNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A name beside `base` that no other writer is likely to pick at the same moment.
std::string temporaryNameFor(const std::string& base) {
    static unsigned counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return "." + base + "." + std::to_string(getpid()) + "." + std::to_string(now.tv_nsec) + "." +
           std::to_string(++counter) + ".tmp";
}

bool writeInPlace(const std::string& name, std::string_view content) {
    // Non-blocking, so that a FIFO without a reader fails at once instead of hanging.
    Descriptor file(
        open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.valid() || !clearNonBlocking(file.get())) {
        return false;
    }
    const bool written = writeAll(file.get(), content) && flush(file.get());
    return file.close() && written;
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

// In a folder with the sticky bit, such as a shared /tmp, only the owner of the file or of the
// folder may rename over the file; anyone else who may write the file writes it in place.
bool stickyFolderForbidsReplacing(const std::string& folder, const struct stat& file) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_ISVTX) == 0) {
        return false;
    }
    const uid_t caller = geteuid();
    return caller != 0 && file.st_uid != caller && status.st_uid != caller;
}

// Gives the new file the old one's owner, group and permission bits, then its content.
bool fill(int file, const struct stat* old, std::string_view content) {
    if (old != nullptr) {
        if (fchown(file, old->st_uid, old->st_gid) != 0) {
            fchown(file, static_cast<uid_t>(-1), old->st_gid);
        }
        if (fchmod(file, old->st_mode & 07777) != 0) {
            return false;
        }
    }
    return writeAll(file, content) && fsync(file) == 0;
}

void beforeRename() {
    if (seam() && seam()->beforeRename) {
        seam()->beforeRename();
    }
}

// Builds the complete new file in `folder` under a temporary name. Where the file system allows,
// it stays unnamed until complete, so that a crash leaves nothing behind; where the kernel then
// refuses to name it (before 6.10 without /proc, or in a sandbox), it is written again under a
// temporary name from the start.
bool buildTemporary(int folder, const std::string& base, const struct stat* old,
                    std::string_view content, TemporaryName& temporary) {
    // A new file gets 0666 less the umask from the kernel; an old file's bits are copied once
    // its owner is, as a change of owner clears the set-user-ID bits.
    const mode_t mode = old == nullptr ? 0666 : 0600;
    if (!seam() || seam()->unnamedTemporaries) {
        Descriptor unnamed(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed.valid()) {
            if (!fill(unnamed.get(), old, content)) {
                return false;
            }
            beforeRename();
            if (linkUnnamed(unnamed.get(), folder, base, temporary)) {
                return unnamed.close();
            }
        }
    }
    Descriptor named(createNamed(folder, base, mode, temporary));
    if (!named.valid() || !fill(named.get(), old, content)) {
        return false;
    }
    beforeRename();
    return named.close();
}

bool replace(const std::string& folderName, const std::string& base, const struct stat* old,
             std::string_view content) {
    const Descriptor folder(open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return false;
    }
    TemporaryName temporary(folder.get());
    if (!buildTemporary(folder.get(), base, old, content, temporary) ||
        renameat(folder.get(), temporary.get().c_str(), folder.get(), base.c_str()) != 0) {
        return false;
    }
    temporary.handOn();
    return flush(folder.get());
}

}  // namespace

TextFile::~TextFile() {
    close();
}

bool TextFile::openForReading(const std::string& name) {
    close();
    // Non-blocking, so that a FIFO is seen for what it is before anyone writes to it.
    Descriptor descriptor(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!descriptor.valid() || fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !clearNonBlocking(descriptor.get())) {
        return false;
    }
    std::FILE* file = fdopen(descriptor.get(), "rb");
    if (file == nullptr) {
        return false;
    }
    descriptor.release();
    file_ = file;
    failed_ = false;
    return true;
}

bool TextFile::openForWriting(const std::string& name) {
    close();
    file_ = std::fopen(name.c_str(), "wb");
    failed_ = false;
    return file_ != nullptr;
}

bool TextFile::readLines(const std::function<bool(std::string_view line)>& each) {
    if (file_ == nullptr) {
        return false;
    }
    // A line is cut out of the block it stands in; only one that runs on into the next block
    // is gathered, in `pending`, whose memory is kept for the next such line.
    std::vector<char> block(kReadBlockBytes);
    std::string pending;
    const auto handOn = [&each](std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return each(line);
    };
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file_)) > 0) {
        std::string_view rest(block.data(), got);
        for (std::size_t end = rest.find('\n'); end != std::string_view::npos;
             end = rest.find('\n')) {
            bool kept = false;
            if (pending.empty()) {
                kept = handOn(rest.substr(0, end));
            } else {
                pending.append(rest.substr(0, end));
                kept = handOn(pending);
                pending.clear();
            }
            if (!kept) {
                return false;
            }
            rest.remove_prefix(end + 1);
        }
        pending.append(rest);
    }
    if (std::ferror(file_) != 0) {
        failed_ = true;
        return false;
    }
    // The last line, with no LF after it: a CR that is the file's last byte goes with the end.
    return pending.empty() || handOn(pending);
}

void TextFile::writeLine(std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2) {
        failed_ = true;
    }
}

bool TextFile::close() {
    if (file_ == nullptr) {
        return false;
    }
    const bool flushed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && !failed_;
}

bool writeLines(const std::string& name, std::span<const std::string_view> lines) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string content = contentOf(lines);

    struct stat old {};
    if (lstat(name.c_str(), &old) != 0) {
        return errno == ENOENT && !base.empty() && replace(folder, base, nullptr, content);
    }
    if (!S_ISREG(old.st_mode) || old.st_nlink > 1) {
        return writeInPlace(name, content);
    }
    if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        stickyFolderForbidsReplacing(folder, old)) {
        return writeInPlace(name, content);
    }
    return replace(folder, base, &old, content);
}

WriteLinesSeam::WriteLinesSeam(std::function<void()> beforeRename, bool unnamedTemporaries) {
    seam() = Seam{std::move(beforeRename), unnamedTemporaries};
}

WriteLinesSeam::~WriteLinesSeam() {
    seam().reset();
}

}  // namespace skarmo::platform
