#pragma once

#include <string>

// One HTTP request (a POST of JSON or a GET) through libcurl, bounded in time and in the size of
// its answer.
namespace skarmo::platform {

struct HttpAnswer {
    // The status, 0 when no answer came; then `failure` says why in a few words.
    long status = 0;
    std::string body;
    std::string failure;
};

// POSTs the JSON `body` to `url`, which must be http:// or https://: certificates and host
// names checked, no redirect followed, at most 10 s to connect and 30 s in all, an answer of
// at most 1 MiB.
HttpAnswer postJson(const std::string& url, const std::string& body);
// GETs `url` within the same bounds.
HttpAnswer getJson(const std::string& url);

}  // namespace skarmo::platform
