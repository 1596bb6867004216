#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_names.h"

namespace skarmo::platform {

// A text file of the working folder, read line by line or written line by line with CR LF.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Fails when the file is missing, unreadable, not a regular file, or forbidden by the rule
    // for shared folders (see openByRule). Returns at once also for a FIFO, a directory or a
    // device of that name.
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

// The lines to write: line(i) for i from 0 to count - 1, asked for in that order, once or twice.
struct LineSource {
    std::size_t count = 0;
    std::function<std::string_view(std::size_t)> line;
};

// Writes each line followed by CR LF to the file `name`, streamed in large chunks, so that the
// name never stands for a truncated or half-written file. The name is opened by the rule for
// shared folders (openByRule): a file it forbids is left alone (LeftAlone). A save first
// removes the file's own temporaries that a killed save left beside it over a minute ago.
//
// The file is replaced: the new content goes to a new file in the folder that holds it (after
// any symbolic links), with the old file's owner, group, permission bits and extended
// attributes (ACLs among them); a new file's bits are 0666 less the umask. It takes the name
// only once it is complete and on disk, and a new file never takes the place of one that
// appeared meanwhile (Changed).
//
// The file is written in place instead when it has more than one hard link, when its folder
// may not be written, when it is another user's in a sticky folder that is not the caller's,
// when the new file could not keep its owner, group or extended attributes, and when the name
// cannot be renamed over (a mount point, or another file system). In place, the space for the
// larger of the old and new content is reserved before the first old byte changes; when it
// cannot be reserved (a full disk or quota, or a file system that cannot reserve) nothing is
// written. A name that is not a regular file is written to as it is (a FIFO without a reader
// and a directory fail at once, a device is written to).
//
// Done only when every byte was written and flushed. On failure the file keeps its old content
// byte for byte and nothing is left beside it; only a failure to flush the folder after the
// rename, also reported, finds the new file already in place. While a TableTurn of the same
// name is alive, the outcome is also recorded in it, and a file that is no longer the one the
// turn began with is not written (Changed).
FileOutcome writeLines(const std::string& name, const LineSource& lines);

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
