#pragma once

#include <cstdint>
#include <string>

#include "server/metrics.h"
#include "server/rate_limiter.h"
#include "server/site.h"
#include "server/store.h"

// The answers of /api/v1, /healthz, /metrics and the site's files, from a whole request read.
namespace skarmo::server {

struct Request {
    std::string method;
    // The path with its query.
    std::string target;
    std::string body;
    // The client's address, for the rate limit alone.
    std::string client;
};

struct Response {
    int status = 200;
    std::string type = "application/json";
    std::string body;
    // Seconds; 0 for none.
    std::int64_t retryAfter = 0;
};

class ContestApi;

class Api {
public:
    // `site` may be null: then only the API is served; `contests` likewise.
    Api(Store& store, RateLimiter& limiter, Metrics& metrics, const Site* site,
        ContestApi* contests = nullptr);
    Response handle(const Request& request);

private:
    Response route(const Request& request, std::string& label);
    Response submit(const Request& request);
    Response withdraw(const std::string& id, const Request& request);

    Store& store_;
    RateLimiter& limiter_;
    Metrics& metrics_;
    const Site* site_;
    ContestApi* contests_;
};

}  // namespace skarmo::server
