#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace skarmo::platform {

// A text file of the working folder, read line by line or written line by line with CR LF.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Fails when the file is missing, unreadable or not a regular file (symbolic links are
    // followed). Returns at once also for a FIFO, a directory or a device of that name.
    bool openForReading(const std::string& name);
    // Creates the file, or empties it when it exists. Fails when it cannot be written.
    bool openForWriting(const std::string& name);
    bool isOpen() const { return file_ != nullptr; }

    // Hands every line from the current position to the end to `each`, in file order, without
    // its end: a line ends at LF; a CR right before the LF goes with it, as does a CR that is
    // the file's last byte; any other CR stays; the last line needs no LF. No length limit.
    // Empty lines are handed on too. The file is read in large blocks, and a line is a view
    // into them, valid only during the call. Stops when `each` gives false. False when reading
    // failed or `each` stopped it.
    bool readLines(const std::function<bool(std::string_view line)>& each);
    // Writes the text followed by CR LF.
    void writeLine(std::string_view text);
    // False when anything read or written failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes each text followed by CR LF to the file `name`, so that the name never stands for a
// truncated or half-written file: the new content goes to a new file in the same folder, with
// the old file's permission bits (a new file's are 0666 less the umask) and, where the system
// allows it, its owner and group; it takes the name only once it is complete and on disk.
// True only when every byte was written and flushed. On failure the name keeps its old file
// byte for byte and nothing is left beside it; only a failure to flush the folder after the
// rename, also reported, finds the new file already in place.
//
// These names are written in place instead, as opening them for writing would: a symbolic
// link (through the link), a file with more than one hard link, a file in a folder the caller
// may not write to, another user's file in a sticky folder (which only its owner or the
// folder's may rename over), and a name that is not a regular file (a FIFO without a reader and a
// directory fail at once, a device is written to). A file the caller may not write is a
// failure and stays as it was.
bool writeLines(const std::string& name, std::span<const std::string_view> lines);

// For tests: while alive, writeLines() calls `beforeRename` once the new content is complete
// and flushed, just before it takes the name; `unnamedTemporaries` false makes it build the
// new content under a temporary name even where the file system can hold it without one.
class WriteLinesSeam {
public:
    WriteLinesSeam(std::function<void()> beforeRename, bool unnamedTemporaries);
    ~WriteLinesSeam();
    WriteLinesSeam(const WriteLinesSeam&) = delete;
    WriteLinesSeam& operator=(const WriteLinesSeam&) = delete;
};

}  // namespace skarmo::platform
