#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/api.h"
#include "server/contest_calendar.h"
#include "server/contest_game_cache.h"
#include "server/contest_store.h"
#include "server/store.h"
#include "server/turn_limiter.h"

// The contest of the day under /api/v1: the contests, their games begun, their turns played and,
// once every game is over, their seeds, nonces and tapes.
namespace skarmo::server {

class ContestApi {
public:
    // `bound`: one game a client address a contest, and at most 20 turns a second a game.
    ContestApi(Store& store, ContestStore& contests, ContestCalendar calendar, bool bound);

    // Whether the path after /api/v1/ is the contests'.
    static bool serves(std::string_view rest);
    // Sets the route's label for the metrics.
    Response handle(const Request& request, std::string_view rest, std::string& label);

private:
    // The contest's record, made for the open contest, with every game closed once its grace
    // has ended; none for a contest that was never held.
    std::optional<ContestRecord> record(const ContestTimes& times, std::int64_t now);
    Response contest(const std::string& id);
    Response start(const std::string& id, const Request& request);
    Response turn(const std::string& game, const Request& request);
    Response tapes(const std::string& id);

    Store& store_;
    ContestStore& contests_;
    ContestCalendar calendar_;
    bool bound_;
    TurnLimiter turns_;
    ContestGameCache cache_;
};

}  // namespace skarmo::server
