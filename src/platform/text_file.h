#pragma once

#include <cstdio>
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

    // Fails when the file is missing, unreadable or not a regular file.
    bool openForReading(const std::string& name);
    // Creates the file, or empties it when it exists. Fails when it cannot be written.
    bool openForWriting(const std::string& name);
    bool isOpen() const { return file_ != nullptr; }

    // The next line without its end. A line ends at LF; a CR right before the LF goes with it,
    // as does a CR that is the file's last byte; any other CR stays. No length limit.
    std::string readLine();
    // True once every byte has been read, or reading failed.
    bool atEnd();
    // Writes the text followed by CR LF.
    void writeLine(std::string_view text);
    // False when anything read or written failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace skarmo::platform
