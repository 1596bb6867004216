#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/remote_game.h"

// A game of the contest of the day on its server: the JSON of GET /api/v1/contests/current,
// POST /api/v1/contests/ID/games and POST /api/v1/contest-games/GAME/turns, and their answers.
namespace skarmo::platform {

// The state of an answer's text, {"state": {...}}; nothing when it is not one the server's form
// allows (a kind or outcome it does not name, a number out of its range, more cells than the
// board has).
std::optional<SeenState> seenStateOfAnswer(std::string_view text);

class ContestClient : public RemoteGame {
public:
    // The server's address up to its path; the name, and its token where one is kept (empty if
    // not).
    ContestClient(std::string server, std::string name, std::string token);

    // The current contest asked for, then the game started in it under the name.
    SeenAnswer start() override;
    SeenAnswer play(std::int32_t turn, char letter) override;

    // The name's token: the one given, or the one the server gave at its first use.
    const std::string& token() const { return token_; }
    // The contest's id, once started.
    const std::string& contest() const { return contest_; }

private:
    std::string server_;
    std::string name_;
    std::string token_;
    std::string contest_;
    std::string game_;
};

}  // namespace skarmo::platform
