#include "server/contest_api.h"

#include <nlohmann/json.hpp>

#include "server/contest_seed.h"
#include "server/names.h"
#include "server/secrets.h"

namespace skarmo::server {
namespace {

using nlohmann::json;

// The best games a contest's answer lists.
constexpr std::int64_t kRows = 100;
// Attempts at a turn, or at closing a contest's games, while other servers store turns.
constexpr int kAttempts = 3;
constexpr std::size_t kGameKey = 32;

const char* const kNote =
    "One game a name: a player with several names and addresses can scout the contest's "
    "teleports in one game before playing another, and the game's generator is no "
    "cryptographic one.";

Response answer(int status, const json& value) {
    return {status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace),
            0};
}

Response refusal(int status, const std::string& line) {
    return answer(status, json{{"error", line}});
}

bool isGameKey(std::string_view text) {
    return text.size() == kGameKey &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string phaseOf(const ContestTimes& times, std::int64_t now) {
    return now < times.closes ? "open" : now < times.reveals ? "grace" : "closed";
}

json stateJson(std::size_t turn, const std::string& snapshot, const std::string& outcome) {
    const ContestView view = viewOf(snapshot);
    json cells = json::array();
    for (const ContestCell& cell : view.cells) {
        cells.push_back({{"x", cell.x}, {"y", cell.y}, {"kind", cell.kind}});
    }
    return {{"turn", turn},
            {"level", view.level},
            {"score", view.score},
            {"outcome", outcome},
            {"cells", std::move(cells)}};
}

}  // namespace

ContestApi::ContestApi(Store& store, ContestStore& contests, ContestCalendar calendar, bool bound)
    : store_(store), contests_(contests), calendar_(calendar), bound_(bound), turns_(bound) {}

bool ContestApi::serves(std::string_view rest) {
    return rest.starts_with("contests/") || rest.starts_with("contest-games/");
}

Response ContestApi::handle(const Request& request, std::string_view rest, std::string& label) {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (rest.starts_with("contest-games/") && rest.ends_with("/turns")) {
        label = "contest-turn";
        const std::string game(rest.substr(14, rest.size() - 14 - 6));
        return post ? turn(game, request) : refusal(405, "turns are sent with POST");
    }
    if (!rest.starts_with("contests/")) {
        label = "contest";
        return refusal(404, "no such resource");
    }
    std::string id(rest.substr(9));
    if (id.ends_with("/games")) {
        label = "contest-start";
        id.resize(id.size() - 6);
        return post ? start(id, request) : refusal(405, "a game is begun with POST");
    }
    if (id.ends_with("/tapes")) {
        label = "contest-tapes";
        id.resize(id.size() - 6);
        return get ? tapes(id) : refusal(405, "tapes are read with GET");
    }
    label = "contest";
    if (!get) {
        return refusal(405, "a contest is read with GET");
    }
    if (id == "current") {
        // The last contest's games are closed once its grace is over, even when no one asks
        // for it.
        const std::int64_t now = secondsNow();
        const ContestTimes current = calendar_.at(now);
        record(calendar_.at(current.opens - 1), now);
        return contest(current.id);
    }
    return contest(id);
}

std::optional<ContestRecord> ContestApi::record(const ContestTimes& times, std::int64_t now) {
    if (now < times.opens) {
        return std::nullopt;
    }
    std::optional<ContestRecord> found = contests_.find(times.id);
    if (!found && now < times.closes) {
        const std::string nonce = newSecret();
        found = contests_.open(times.id, nonce,
                               commitmentOf(nonce, contestSeed(contests_.secret(), times.id)));
    }
    if (found && !found->settled && now >= times.reveals) {
        // The grace is over: every game still open is given up, as its end key would.
        // A turn another server stores meanwhile leaves its game open: it is closed again.
        const std::uint64_t seed = contestSeed(contests_.secret(), times.id);
        for (int attempt = 0; attempt < kAttempts && !found->settled; ++attempt) {
            for (const ContestGame& game : contests_.openGames(times.id)) {
                const std::string commands = game.commands + 'e';
                contests_.play(game.game, game.commands.size(), commands,
                               playTurn(game.snapshot, 'e'),
                               contestTape(seed, commands, isoDate(now)));
            }
            found->settled = contests_.settle(times.id);
        }
        if (!found->settled) {
            throw StoreUnavailable("the contest's games went on being played past its grace");
        }
    }
    return found;
}

Response ContestApi::contest(const std::string& id) {
    const std::int64_t now = secondsNow();
    const std::optional<ContestTimes> times = calendar_.named(id);
    const std::optional<ContestRecord> found = times ? record(*times, now) : std::nullopt;
    if (!found) {
        return refusal(404, "no contest of that id");
    }
    json rows = json::array();
    for (const ContestRow& row : contests_.rows(id, kRows)) {
        rows.push_back({{"rank", row.rank},
                        {"name", row.name},
                        {"score", row.score},
                        {"level", row.level},
                        {"turns", row.turns},
                        {"result", row.outcome}});
    }
    json value = {{"id", id},
                  {"opens", isoTime(times->opens)},
                  {"closes", isoTime(times->closes)},
                  {"reveals", isoTime(times->reveals)},
                  {"phase", phaseOf(*times, now)},
                  {"commitment", found->commitment},
                  {"note", kNote},
                  {"games", contests_.gameCount(id)},
                  {"rows", std::move(rows)}};
    if (found->settled) {
        value["seed"] = std::to_string(contestSeed(contests_.secret(), id));
        value["nonce"] = found->nonce;
    }
    return answer(200, value);
}

Response ContestApi::start(const std::string& id, const Request& request) {
    const std::int64_t now = secondsNow();
    const std::optional<ContestTimes> times = calendar_.named(id);
    if (!times || now < times->opens) {
        return refusal(404, "no contest of that id");
    }
    if (now >= times->closes) {
        return refusal(
            403, "the contest closed at " + isoTime(times->closes) + "; the next opened then");
    }
    const json body = json::parse(request.body, nullptr, false);
    const bool named = body.is_object() && body.contains("name") && body["name"].is_string();
    const bool tokenShape =
        !body.is_object() || !body.contains("token") || body["token"].is_string();
    if (!named || !tokenShape) {
        return refusal(400,
                       "the body is no JSON object with a name and, after its first game, "
                       "its token, both strings");
    }
    const std::string name = body["name"].get<std::string>();
    if (!isPlayerName(name)) {
        return refusal(400,
                       "a name is 1 to 20 letters (A-Z, a-z), digits, spaces, hyphens, "
                       "underscores or full stops");
    }
    const std::optional<std::string> digest = store_.tokenDigest(name);
    if (digest && !body.contains("token")) {
        return refusal(401, "the name is taken: its token is needed");
    }
    if (digest && sha256Hex(body["token"].get<std::string>()) != *digest) {
        return refusal(401, "the token is not that of the name");
    }
    if (!digest && body.contains("token") && !isProposedToken(body["token"].get<std::string>())) {
        return refusal(400, std::string(kProposedTokenForm));
    }
    record(*times, now);
    const PlayedTurn opening = openingTurn(contestSeed(contests_.secret(), id));
    const std::string key = newSecret().substr(0, kGameKey);
    const std::optional<std::string> token = digest ? std::nullopt
                                             : body.contains("token")
                                                 ? std::optional(body["token"].get<std::string>())
                                                 : std::optional(newSecret());
    const std::optional<std::string> address =
        bound_ ? std::optional(addressDigest(contests_.secret(), id, request.client))
               : std::nullopt;
    switch (
        contests_.start({key, id, name, "", opening.snapshot, opening.outcome}, token, address)) {
        case ContestStart::Started:
            break;
        case ContestStart::NameTaken:
            return refusal(401, "the name is taken: its token is needed");
        case ContestStart::NameHasGame:
            // Its player, proved by the name's token, takes it up again while it is played,
            // where an answer was lost or the page closed: the name's one game, never a second.
            if (body.contains("token")) {
                const std::optional<ContestGame> mine = contests_.gameOfName(id, name);
                if (mine && mine->outcome == "playing") {
                    return answer(200, json{{"game", mine->game},
                                            {"state", stateJson(mine->commands.size(),
                                                                mine->snapshot, mine->outcome)}});
                }
            }
            return refusal(409, "the name has a game in this contest already");
        case ContestStart::AddressHasGame:
            return refusal(409, "a game of this contest was begun from this address already");
    }
    json value = {{"game", key}, {"state", stateJson(0, opening.snapshot, opening.outcome)}};
    if (token) {
        value["token"] = *token;
    }
    return answer(201, value);
}

Response ContestApi::turn(const std::string& game, const Request& request) {
    if (!isGameKey(game)) {
        return refusal(404, "no contest game of that key");
    }
    if (!turns_.admit(game)) {
        Response response =
            refusal(429, "more than 20 turns a second in one game; try again in 1 s");
        response.retryAfter = 1;
        return response;
    }
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("turn") || !body["turn"].is_number_unsigned() ||
        body["turn"].get<std::uint64_t>() < 1 || !body.contains("command") ||
        !body["command"].is_string() || !isContestCommand(body["command"].get<std::string>())) {
        return refusal(400,
                       "the body is no JSON object with a turn (a whole number from 1) and a "
                       "command (one of the letters 1-4, 6-9, t and e)");
    }
    const std::uint64_t number = body["turn"].get<std::uint64_t>();
    const char command = body["command"].get<std::string>()[0];
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::int64_t now = secondsNow();
        std::optional<ContestGame> found = attempt == 0 ? cache_.find(game) : std::nullopt;
        if (!found) {
            found = contests_.game(game);
        }
        const std::optional<ContestTimes> times =
            found ? calendar_.named(found->contest) : std::nullopt;
        if (!times) {
            return refusal(404, "no contest game of that key");
        }
        if (found->outcome == "playing" && now >= times->reveals) {
            record(*times, now);
            found = contests_.game(game);
        }
        const std::size_t played = found->commands.size();
        if (number == played) {
            if (found->commands.back() != command) {
                return refusal(409, "turn " + std::to_string(number) +
                                        " was played already, with another command");
            }
            // A turn sent again: the answer it had.
            return answer(200, json{{"state", stateJson(played, found->snapshot, found->outcome)}});
        }
        if (found->outcome != "playing") {
            return refusal(409, "the game has ended: " + found->outcome);
        }
        if (number != played + 1) {
            return refusal(409, "turn " + std::to_string(played + 1) + " is next, not turn " +
                                    std::to_string(number));
        }
        const PlayedTurn next = playTurn(found->snapshot, command);
        const std::string commands = found->commands + command;
        const std::optional<std::string> tape =
            next.outcome == "playing"
                ? std::nullopt
                : std::optional(contestTape(contestSeed(contests_.secret(), found->contest),
                                            commands, isoDate(now)));
        if (contests_.play(game, played, commands, next, tape)) {
            cache_.keep({game, found->contest, found->name, commands, next.snapshot, next.outcome});
            return answer(200, json{{"state", stateJson(played + 1, next.snapshot, next.outcome)}});
        }
        // Another server stored a turn of this game meanwhile: the game is read again.
        cache_.forget(game);
    }
    return refusal(503, "the game's turns are being stored by another server; try again");
}

Response ContestApi::tapes(const std::string& id) {
    const std::int64_t now = secondsNow();
    const std::optional<ContestTimes> times = calendar_.named(id);
    const std::optional<ContestRecord> found = times ? record(*times, now) : std::nullopt;
    if (!found) {
        return refusal(404, "no contest of that id");
    }
    if (!found->settled) {
        return refusal(403, "the tapes are shown once the contest's last games are over, at " +
                                isoTime(times->reveals));
    }
    json list = json::array();
    for (const auto& [name, tape] : contests_.tapes(id)) {
        list.push_back({{"name", name}, {"tape", tape}});
    }
    return answer(200, json{{"seed", std::to_string(contestSeed(contests_.secret(), id))},
                            {"nonce", found->nonce},
                            {"tapes", std::move(list)}});
}

}  // namespace skarmo::server
