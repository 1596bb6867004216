#pragma once

#include <optional>
#include <string>
#include <string_view>

// The built browser site, served from its folder alone: a path of plain names, no "..", and
// nothing whose real place, links followed, lies outside the folder.
namespace skarmo::server {

struct SiteFile {
    std::string type;
    std::string body;
};

class Site {
public:
    // Throws std::runtime_error, saying why, when the folder is none.
    explicit Site(const std::string& folder);
    // The file of a request's path ("/" is index.html); none for any other path.
    std::optional<SiteFile> file(std::string_view path) const;

private:
    std::string root_;
};

}  // namespace skarmo::server
