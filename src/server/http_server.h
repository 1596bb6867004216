#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "server/api.h"

// The HTTP/1.1 side: every connection bounded in its header's and body's size and in the time
// a request may take to arrive, and the connections bounded in number.
namespace skarmo::server {

struct HttpLimits {
    std::size_t headerBytes = 8 * 1024;
    // A 64 KiB tape with its JSON escapes fits well inside.
    std::size_t bodyBytes = 256 * 1024;
    // From a request's first byte (or a kept connection's last answer) to its last byte; a
    // client that sends a byte a second is closed when it runs out.
    std::chrono::seconds requestTime{5};
    // A thousand idle clients leave room for as many more; at most 2,048 bodies of 256 KiB
    // held at once, half a gigabyte.
    std::size_t connections = 2048;
};

// Serves until SIGINT or SIGTERM; calls `ready` with the address once it listens, which
// may name port 0 to take any free port.
void serve(const std::string& host, unsigned short port, Api& api, const HttpLimits& limits,
           const std::function<void(const std::string& url)>& ready);

}  // namespace skarmo::server
