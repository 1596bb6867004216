#include "server/site.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace skarmo::server {
namespace {

// The site's largest file, the game's wasm, is a few MiB.
constexpr std::uintmax_t kLargestFile = 64 * 1024 * 1024;

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
}};

bool plainPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find("..") != std::string_view::npos ||
        path.find("//") != std::string_view::npos) {
        return false;
    }
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace

Site::Site(const std::string& folder) {
    std::error_code error;
    root_ = std::filesystem::canonical(folder, error).string();
    if (error || !std::filesystem::is_directory(root_, error)) {
        throw std::runtime_error("--site " + folder + ": " +
                                 (error ? error.message() : "not a folder"));
    }
}

std::optional<SiteFile> Site::file(std::string_view path) const {
    if (!plainPath(path)) {
        return std::nullopt;
    }
    std::string name(path.substr(1));
    if (name.empty() || name.back() == '/') {
        name += "index.html";
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(root_ + "/" + name, error);
    const std::string text = real.string();
    if (error || !text.starts_with(root_ + "/") || !std::filesystem::is_regular_file(real, error) ||
        std::filesystem::file_size(real, error) > kLargestFile || error) {
        return std::nullopt;
    }
    const std::string extension = real.extension().string();
    for (const auto& [ending, type] : kTypes) {
        if (ending != extension) {
            continue;
        }
        std::ifstream in(real, std::ios::binary);
        std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            return std::nullopt;
        }
        return SiteFile{std::string(type), std::move(body)};
    }
    return std::nullopt;
}

}  // namespace skarmo::server
