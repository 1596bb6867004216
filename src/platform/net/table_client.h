#pragma once

#include <optional>
#include <string>

// A game sent to the shared table's server: the request of POST /api/v1/games and its answer.
namespace skarmo::platform {

struct Submitted {
    // False when no answer came, or none that the server's form allows; `line` says why.
    bool answered = false;
    // The answer's HTTP status.
    long status = 0;
    // The rank given, or nothing when the server refused the game; then `line` is its refusal.
    std::optional<long long> rank;
    std::string id;
    // The name's token, on a name's first game only.
    std::string token;
    std::string line;
};

// Sends the tape's text under `name`, with the name's token when one is kept (empty if not),
// to the server at `server` (its address up to the path, which /api/v1/games is added to).
Submitted submitTape(const std::string& server, const std::string& name, const std::string& token,
                     const std::string& tape);

}  // namespace skarmo::platform
