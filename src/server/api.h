#pragma once

#include <cstdint>
#include <functional>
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
    // Hands `answer` the work that makes the response, to run on the connection's own thread:
    // at once, or for a submission from the store's writer once the game is durable, so that
    // no thread waits for the disk and the writer does nothing but write (the game's rank is
    // counted on the connection's thread).
    using Respond = std::function<Response()>;
    using Answer = std::function<void(Respond)>;
    void handle(const Request& request, const Answer& answer);
    // Waits until every submission is answered.
    void drain();

private:
    Response route(const Request& request, std::string& label);
    void submit(const Request& request, const Answer& answer);
    Response withdraw(const std::string& id, const Request& request);

    Store& store_;
    RateLimiter& limiter_;
    Metrics& metrics_;
    const Site* site_;
    ContestApi* contests_;
};

}  // namespace skarmo::server
