#include "platform/text_file.h"

#include <sys/stat.h>

namespace skarmo::platform {

TextFile::~TextFile() {
    close();
}

bool TextFile::openForReading(const std::string& name) {
    close();
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return false;
    }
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

std::string TextFile::readLine() {
    std::string line;
    if (file_ == nullptr) {
        return line;
    }
    int byte = 0;
    while ((byte = std::getc(file_)) != EOF && byte != '\n') {
        line.push_back(static_cast<char>(byte));
    }
    if (std::ferror(file_) != 0) {
        failed_ = true;
    }
    const bool endedByLineFeed = byte == '\n';
    if (!line.empty() && line.back() == '\r' && (endedByLineFeed || atEnd())) {
        line.pop_back();
    }
    return line;
}

bool TextFile::atEnd() {
    if (file_ == nullptr || failed_) {
        return true;
    }
    const int byte = std::getc(file_);
    if (byte == EOF) {
        failed_ = std::ferror(file_) != 0;
        return true;
    }
    std::ungetc(byte, file_);
    return false;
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

}  // namespace skarmo::platform
