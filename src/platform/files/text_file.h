#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"
#include "platform/files/file_names.h"

namespace skarmo::platform {

// A text file of the working folder, read line by line.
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
    bool isOpen() const { return file_.valid(); }

    // Hands every line to `each` as readLinesOf() does, without bounds. False when reading
    // failed or `each` stopped it.
    bool readLines(const std::function<bool(std::string_view line)>& each);
    // False when anything read failed.
    bool close();

private:
    Descriptor file_;
    bool failed_ = false;
};

// What is too large to be read whole: a file of more than `fileBytes`, a line of more than
// `lineBytes` (without its end), more than `lines` lines; 0 for no bound.
struct ReadBounds {
    off_t fileBytes = 0;
    std::size_t lineBytes = 0;
    std::size_t lines = 0;
};

// Hands every line of `fd` from its offset to the end to `each`, in file order, without its
// end: a line ends at LF; a CR right before the LF goes with it, as does a CR that is the file's
// last byte; any other CR stays; the last line needs no LF. Empty lines are handed on too. The
// file is read in large blocks, and a line is a view into them, valid only during the call.
// No read asks for more than one byte past the file's bound, and no line is gathered past its
// bound and a CR: what is held stays within a block and the line bound. Done; TooLarge as soon
// as the file, a line or the count of lines passes a bound; Failed with the errno value of the
// failed read, or ECANCELED when `each` gave false.
FileOutcome readLinesOf(int fd, const std::function<bool(std::string_view line)>& each,
                        const ReadBounds& bounds);

// How the read of a file from outside ended, and why it was not read whole, in a few words (the
// system's reason, "not a regular file", the rule's refusal, "too large"); empty when Done.
struct FileReading {
    FileOutcome outcome;
    std::string problem;
};

// Reads a file the game did not write itself (a tape, a setting, a mapping file) line by line
// as readLinesOf() does within `bounds`, each of which is set. The name is opened by the rule for
// shared folders (openByRule), without waiting; only a regular file is read, so a FIFO, a
// device or a folder is refused at once (a folder with EISDIR). `each` giving false stops the
// read (Failed with ECANCELED, no problem).
FileReading readOutsideFile(const std::string& name, const ReadBounds& bounds,
                            const std::function<bool(std::string_view line)>& each);

// The lines to write: line(i) for i from 0 to count - 1, asked for in that order, once or twice.
// `newFileMode`: the permission bits a file that did not stand is made with, less the umask.
struct LineSource {
    std::size_t count = 0;
    std::function<std::string_view(std::size_t)> line;
    mode_t newFileMode = 0666;
};

// Writes each line followed by CR LF to the file `name`, streamed in large chunks, so that the
// name never stands for a truncated or half-written file. The name is opened by the rule for
// shared folders (openByRule): a file it forbids is left alone (LeftAlone), and so is a FIFO or
// a device in a folder that others may write. After the save, removeStaleTemporaries().
//
// The file is replaced: the new content goes to a new file in the folder that holds it (after
// any symbolic links), with the old file's owner, group, permission bits and extended
// attributes (ACLs among them); a new file's bits are the source's `newFileMode` less the umask. It
// takes the name only once it is complete and on disk, and a new file never takes the place of one
// that appeared meanwhile (Changed).
//
// The file is written in place instead when it has more than one hard link, when its folder
// may not be written, when it is another user's in a sticky folder that is not the caller's,
// when the new file could not keep its owner, group or extended attributes, and when the name
// cannot be renamed over (a mount point, another file system, or a folder that may only be
// added to). In place, the space for the new content is reserved before the first old byte
// changes; when it cannot be reserved (a full disk or quota, or a file system that cannot
// reserve) nothing is written and what the reservation took is given back. An in-place write
// killed half-way leaves the file torn. A save larger than the file-size limit
// (RLIMIT_FSIZE) fails with EFBIG before it writes. A name that is not a regular file is written
// to as it is, never waiting (a FIFO without a reader, or whose reader does not read, and a
// directory fail at once, a device is written to).
//
// Done only when every byte was written and flushed. On failure the file keeps its old content
// byte for byte and nothing is left beside it; only a failure to flush the folder after the
// rename, also reported, finds the new file already in place.
FileOutcome writeLines(const std::string& name, const LineSource& lines);
// The same for a name relative to the opened folder `folder`.
FileOutcome writeLinesIn(int folder, const std::string& name, const LineSource& lines);

// The save of writeLines() to a name already opened by the rule (with O_WRONLY or O_RDWR).
// With `began`, nothing is written unless the name still gives that file, unchanged, just
// before the file changes (Changed).
FileOutcome saveLines(OpenedName& target, const LineSource& lines, const FileIdentity* began);

// Removes the temporaries of `base` in `folder` that saves killed before their rename left
// behind: the caller's own regular files of one link, untouched for over a minute. Their process
// ids say nothing (programs in other containers may share the folder), so only their age tells
// a dead save's file from one being written. Reads at most 256 names of the folder; a folder
// that cannot be listed is left.
void removeStaleTemporaries(int folder, const std::string& base);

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
