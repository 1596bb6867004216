#include "platform/sdl/player_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files/folders.h"
#include "platform/files/text_file.h"
#include "platform/text.h"

namespace skarmo::platform {
namespace {

constexpr std::string_view kScaleFile = "frame-scale";
constexpr std::string_view kFill = "fill";
constexpr std::string_view kWhole = "whole";
// The scale's file holds one word.
constexpr ReadBounds kScaleBounds{64, 64, 4};

// A settings file that is missing says nothing; one that stands but is refused says why.
void sayRefused(const std::string& path, const FileReading& read, const char* tooLarge) {
    if (read.outcome.status == FileStatus::Failed &&
        (read.outcome.error == ENOENT || read.outcome.error == ENOTDIR)) {
        return;
    }
    std::fprintf(stderr, "skarmo: %s: not read: %s\n", escapeControls(path).c_str(),
                 read.outcome.status == FileStatus::TooLarge ? tooLarge : read.problem.c_str());
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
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
    return {};
}

FrameScale keptFrameScale(const std::string& folder) {
    if (folder.empty()) {
        return FrameScale::Whole;
    }
    const std::string path = folder + "/" + std::string(kScaleFile);
    bool fill = false;
    bool first = true;
    const FileReading read = readOutsideFile(path, kScaleBounds, [&](std::string_view line) {
        fill = first && trimmed(line) == kFill;
        first = false;
        return true;
    });
    if (read.outcome.status != FileStatus::Done) {
        sayRefused(path, read, "larger than a word");
        return FrameScale::Whole;
    }
    return fill ? FrameScale::Fill : FrameScale::Whole;
}

bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error) {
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
    const std::string_view word = scale == FrameScale::Fill ? kFill : kWhole;
    const FileOutcome saved = writeLinesIn(made.folder.get(), std::string(kScaleFile),
                                           {1, [word](std::size_t) { return word; }});
    const std::string path = folder + "/" + std::string(kScaleFile);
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
