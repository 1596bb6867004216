#include "platform/sdl/player_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/folders.h"
#include "platform/files/text_file.h"
#include "platform/text.h"

namespace skarmo::platform {
namespace {

constexpr std::string_view kScaleFile = "frame-scale";
constexpr std::string_view kFill = "fill";
constexpr std::string_view kWhole = "whole";
// A setting's file holds one word.
constexpr ReadBounds kWordBounds{64, 64, 4};

// A settings file that is missing says nothing; one that stands but is refused says why.
void sayRefused(const std::string& path, const FileReading& read, const char* tooLarge) {
    if (read.outcome.status == FileStatus::Failed &&
        (read.outcome.error == ENOENT || read.outcome.error == ENOTDIR)) {
        return;
    }
    std::fprintf(stderr, "skarmo: %s: not read: %s\n", escapeControls(path).c_str(),
                 read.outcome.status == FileStatus::TooLarge ? tooLarge : read.problem.c_str());
}

}  // namespace

std::string configFolderOf(const char* xdgConfigHome, const char* home) {
    // A relative path is invalid there and is ignored, as the base directory rules ask.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return std::string(xdgConfigHome) + "/skarmo";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/skarmo";
    }
    // Both functions below take the empty string as having no folder.
    return {};
}

FrameScale keptFrameScale(const std::string& folder) {
    return keptWord(folder, kScaleFile) == kFill ? FrameScale::Fill : FrameScale::Whole;
}

bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error) {
    return keepWord(folder, kScaleFile, scale == FrameScale::Fill ? kFill : kWhole, error);
}

std::string keptWord(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return {};
    }
    const std::string path = folder + "/" + std::string(name);
    std::string word;
    const FileReading read = readOutsideFile(path, kWordBounds, [&word](std::string_view line) {
        constexpr std::string_view kBlanks = " \t\r\v\f";
        const std::size_t start = line.find_first_not_of(kBlanks);
        if (word.empty() && start != std::string_view::npos) {
            line.remove_prefix(start);
            word = line.substr(0, line.find_first_of(kBlanks));
        }
        return true;
    });
    if (read.outcome.status != FileStatus::Done) {
        sayRefused(path, read, "larger than a word");
        return {};
    }
    return word;
}

bool keepWord(const std::string& folder, std::string_view name, std::string_view word,
              std::string& error) {
    if (folder.empty()) {
        error = "neither XDG_CONFIG_HOME nor HOME names a folder";
        return false;
    }
    // Made and opened name by name under the rule for shared folders; the file then goes into
    // the folder opened.
    const OwnFolder made = openOwnFolder(folder, 0);
    if (!made.folder.valid()) {
        error = made.where + ": " +
                (made.error != 0 ? std::strerror(made.error) : kSharedFolderRefusal);
        return false;
    }
    const FileOutcome saved = writeLinesIn(made.folder.get(), std::string(name),
                                           {1, [word](std::size_t) { return word; }});
    const std::string path = folder + "/" + std::string(name);
    switch (saved.status) {
        case FileStatus::Done:
            return true;
        case FileStatus::LeftAlone:
            error = path + ": " + kSharedFolderRefusal;
            return false;
        case FileStatus::Changed:
        case FileStatus::TooLarge:
        case FileStatus::Failed:
            break;
    }
    error = path + ": " + std::strerror(saved.error);
    return false;
}

std::vector<std::string> padMappingLines(const std::string& path) {
    std::vector<std::string> lines;
    const FileReading read =
        readOutsideFile(path, {kMappingFileBytes, kMappingFileBytes, kMappingFileLines},
                        [&lines](std::string_view line) {
                            lines.emplace_back(line);
                            return true;
                        });
    if (read.outcome.status != FileStatus::Done) {
        sayRefused(path, read, "larger than a mebibyte or 5000 lines");
        lines.clear();
    }
    return lines;
}

}  // namespace skarmo::platform
