#include "platform/sdl/player_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace skarmo::platform {
namespace {

constexpr std::string_view kScaleFile = "frame-scale";
constexpr std::string_view kFill = "fill";
constexpr std::string_view kWhole = "whole";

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
    return keptWord(folder, kScaleFile) == kFill ? FrameScale::Fill : FrameScale::Whole;
}

bool keepFrameScale(const std::string& folder, FrameScale scale, std::string& error) {
    return keepWord(folder, kScaleFile, scale == FrameScale::Fill ? kFill : kWhole, error);
}

std::string keptWord(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return {};
    }
    std::ifstream in(std::filesystem::path(folder) / name);
    std::string word;
    return in >> word ? word : std::string();
}

bool keepWord(const std::string& folder, std::string_view name, std::string_view word,
              std::string& error) {
    if (folder.empty()) {
        error = "neither XDG_CONFIG_HOME nor HOME names a folder";
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = folder + ": " + made.message();
        return false;
    }
    // A new file renamed over the old one, so that a failed write leaves the old choice whole.
    const std::filesystem::path part = path.string() + ".new";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (out == nullptr) {
        error = part.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        std::fprintf(out, "%.*s\n", static_cast<int>(word.size()), word.data()) > 0;
    const int writeErrno = errno;
    if (std::fclose(out) != 0 || !written) {
        error = part.string() + ": " + std::strerror(written ? errno : writeErrno);
        std::remove(part.c_str());
        return false;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace skarmo::platform
