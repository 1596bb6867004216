#include "server/api.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "server/contest_api.h"
#include "server/names.h"
#include "server/secrets.h"
#include "server/submission.h"

namespace skarmo::server {
namespace {

using nlohmann::json;

constexpr std::string_view kApi = "/api/v1/";
constexpr std::int64_t kLongestPage = 100;
constexpr std::int64_t kDefaultPage = 20;

std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response answer(int status, const json& value) {
    return {status, "application/json", dump(value), 0};
}

Response refusal(int status, const std::string& line) {
    return answer(status, json{{"error", line}});
}

Response unavailable(const StoreUnavailable& error) {
    std::fprintf(stderr, "skarmo-server: the store is unavailable: %s\n", error.what());
    return refusal(503, "the store is unavailable");
}

// A path segment or query value with its %XX escapes decoded; none when one is broken.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(value));
        i += 2;
    }
    return out;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool isSeed(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           std::to_string(value) == text;
}

bool isDay(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-dd";
    if (text.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != '-') {
            return false;
        }
    }
    return true;
}

// limit=N (1 to 100) and after=SCORE.ID, the cursor a page's "next" carries.
std::optional<TableQuery> pageOf(std::string_view query, TableQuery table) {
    table.limit = kDefaultPage;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const std::size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (key == "limit") {
            const std::optional<std::int64_t> limit = wholeNumber(value);
            if (!limit || *limit < 1 || *limit > kLongestPage) {
                return std::nullopt;
            }
            table.limit = *limit;
        } else if (key == "after") {
            const std::size_t dot = value.find('.');
            const auto score = wholeNumber(value.substr(0, dot));
            const auto id =
                dot == std::string_view::npos ? std::nullopt : wholeNumber(value.substr(dot + 1));
            if (!score || !id) {
                return std::nullopt;
            }
            table.after = TableCursor{*score, *id};
        }
    }
    return table;
}

json rowJson(const GameRow& row) {
    return {{"rank", row.rank},   {"name", row.name},        {"score", row.score},
            {"level", row.level}, {"turns", row.turns},      {"result", row.result},
            {"date", row.date},   {"game", row.gameVersion}, {"id", row.id}};
}

std::string percentEncoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') {
            out += "%20";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isId(std::string_view text) {
    return !text.empty() && text.size() <= 18 && wholeNumber(text).has_value() &&
           text.front() != '0';
}

}  // namespace

Api::Api(Store& store, RateLimiter& limiter, Metrics& metrics, const Site* site,
         ContestApi* contests)
    : store_(store), limiter_(limiter), metrics_(metrics), site_(site), contests_(contests) {}

void Api::handle(const Request& request, const Answer& answer) {
    const auto start = std::chrono::steady_clock::now();
    const bool submission = request.method == "POST" && request.target == "/api/v1/games";
    // What failed is logged and the client told no more: no request may end the server.
    const auto guarded = [this, start, method = request.method](const std::string& label,
                                                                const Respond& respond) {
        Response response;
        try {
            response = respond();
        } catch (const StoreUnavailable& error) {
            response = unavailable(error);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "skarmo-server: %s %s failed: %s\n", method.c_str(), label.c_str(),
                         error.what());
            response = refusal(500, "the server failed to answer");
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        metrics_.request(label, response.status, took.count());
        return response;
    };
    if (!submission) {
        std::string label = "other";
        Response response = guarded(label, [&] { return route(request, label); });
        answer([response = std::move(response)] { return response; });
        return;
    }
    const Answer submitted = [guarded, answer](const Respond& respond) {
        answer([guarded, respond] { return guarded("submit", respond); });
    };
    try {
        submit(request, submitted);
    } catch (...) {
        submitted([failure = std::current_exception()]() -> Response {
            std::rethrow_exception(failure);
        });
    }
}

void Api::drain() {
    store_.drain();
}

Response Api::route(const Request& request, std::string& label) {
    const std::size_t question = request.target.find('?');
    const std::string_view path = std::string_view(request.target).substr(0, question);
    const std::string_view query = question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(request.target).substr(question + 1);
    const bool get = request.method == "GET";
    if (path == "/healthz") {
        label = "healthz";
        store_.ping();
        return {200, "text/plain; charset=utf-8", "ok\n", 0};
    }
    if (path == "/metrics") {
        label = "metrics";
        return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_.text(), 0};
    }
    if (!path.starts_with(kApi)) {
        label = "site";
        if (!get || site_ == nullptr) {
            return {404, "text/plain; charset=utf-8", "not found\n", 0};
        }
        std::optional<SiteFile> file = site_->file(path);
        if (!file) {
            return {404, "text/plain; charset=utf-8", "not found\n", 0};
        }
        return {200, std::move(file->type), std::move(file->body), 0};
    }
    const std::string_view rest = path.substr(kApi.size());
    if (contests_ != nullptr && ContestApi::serves(rest)) {
        return contests_->handle(request, rest, label);
    }
    if (rest == "games") {
        label = "submit";
        return refusal(405, "games are sent with POST");
    }
    if (rest.starts_with("games/")) {
        label = "game";
        const std::string id(rest.substr(6));
        if (request.method == "DELETE") {
            label = "withdraw";
            return withdraw(id, request);
        }
        if (!get) {
            return refusal(405, "a game is read with GET or withdrawn with DELETE");
        }
        const std::optional<Store::Game> game = isId(id) ? store_.game(id) : std::nullopt;
        if (!game) {
            return refusal(404, "no game of that id");
        }
        json value = rowJson(game->row);
        value.erase("rank");
        value["tape"] = game->tape;
        return answer(200, value);
    }
    if (!get) {
        return refusal(405, "tables are read with GET");
    }
    std::string_view which = rest;
    TableQuery table;
    std::string base;
    if (which.starts_with("players/")) {
        label = "player";
        const std::optional<std::string> name = decoded(which.substr(8));
        if (!name || !isPlayerName(*name)) {
            return refusal(404, "no player of that name");
        }
        table.kind = TableKind::Player;
        table.key = *name;
        base = "/api/v1/players/" + percentEncoded(*name);
        which = {};
    } else if (which.starts_with("tables/")) {
        label = "table";
        which.remove_prefix(7);
    } else {
        return refusal(404, "no such resource");
    }
    bool tapes = false;
    if (which.ends_with("/tapes")) {
        tapes = true;
        label = "tapes";
        which.remove_suffix(6);
    }
    if (table.kind != TableKind::Player) {
        if (which == "all") {
            table.kind = TableKind::All;
        } else if (which.starts_with("daily/") && isDay(which.substr(6))) {
            table.kind = TableKind::Daily;
            table.key = which.substr(6);
        } else if (which.starts_with("seed/") && isSeed(which.substr(5))) {
            table.kind = TableKind::Seed;
            table.key = which.substr(5);
        } else {
            return refusal(404, "no such table");
        }
        base = "/api/v1/tables/" + std::string(which);
    } else if (tapes) {
        return refusal(404, "no such resource");
    }
    const std::optional<TableQuery> page = pageOf(query, table);
    if (!page) {
        return refusal(400, "limit is 1 to 100, after is SCORE.ID");
    }
    const TablePage rows = store_.table(*page);
    json next = nullptr;
    const auto withLag = [&](json value) {
        if (rows.lag) {
            // To the millisecond: a reader needs no more.
            value["lag"] = rows.lag->seconds ? json(std::round(*rows.lag->seconds * 1000) / 1000)
                                             : json(nullptr);
        }
        return answer(200, value);
    };
    if (rows.next) {
        next = base + (tapes ? "/tapes" : "") + "?limit=" + std::to_string(page->limit) +
               "&after=" + std::to_string(rows.next->score) + "." + std::to_string(rows.next->id);
    }
    if (tapes) {
        std::vector<std::string> ids;
        for (const GameRow& row : rows.rows) {
            ids.push_back(row.id);
        }
        const std::vector<std::string> texts = store_.tapes(ids);
        json list = json::array();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            list.push_back({{"id", ids[i]}, {"tape", texts[i]}});
        }
        return withLag(json{{"tapes", list}, {"next", next}});
    }
    json list = json::array();
    for (const GameRow& row : rows.rows) {
        list.push_back(rowJson(row));
    }
    return withLag(json{{"rows", list}, {"next", next}});
}

void Api::submit(const Request& request, const Answer& answer) {
    const std::int64_t wait = limiter_.admit(request.client);
    if (wait > 0) {
        metrics_.refusal("rate");
        Response response = refusal(429,
                                    "more games from this address than the server takes in "
                                    "a minute; try again in " +
                                        std::to_string(wait) + " s");
        response.retryAfter = wait;
        answer([response] { return response; });
        return;
    }
    const auto refuse = [this, answer](const Refusal& refused) {
        metrics_.refusal(refused.kind);
        answer([response = refusal(refused.status, refused.line)] { return response; });
    };
    std::variant<Submission, Refusal> read = readSubmission(request.body);
    if (const auto* refused = std::get_if<Refusal>(&read)) {
        refuse(*refused);
        return;
    }
    const Submission& submission = std::get<Submission>(read);
    const std::optional<std::string> digest = store_.tokenDigest(submission.name);
    if (digest && !submission.token) {
        refuse({401, "the name is taken: its token is needed", "token"});
        return;
    }
    if (digest && sha256Hex(*submission.token) != *digest) {
        refuse({401, "the token is not that of the name", "token"});
        return;
    }
    if (!digest && submission.token && !isProposedToken(*submission.token)) {
        refuse({400, std::string(kProposedTokenForm), "token"});
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::variant<ProvedGame, Refusal> proved = proveTape(submission.tape);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    metrics_.verification(took.count());
    if (const auto* refused = std::get_if<Refusal>(&proved)) {
        refuse(*refused);
        return;
    }
    const game::Tape& tape = std::get<ProvedGame>(proved).tape;
    json value = {{"score", tape.score},
                  {"level", tape.level},
                  {"turns", tape.commands.size()},
                  {"result", resultName(tape.end)}};
    store_.submit(
        submission.name, digest, digest ? std::nullopt : submission.token,
        std::get<ProvedGame>(proved),
        [this, refuse, answer, value = std::move(value)](const std::exception_ptr& failure,
                                                         const Submitted& submitted) {
            if (failure) {
                answer([failure]() -> Response { std::rethrow_exception(failure); });
            } else if (submitted.outcome == Submitted::Outcome::NameTaken) {
                refuse({401, "the name is taken: its token is needed", "token"});
            } else if (submitted.outcome == Submitted::Outcome::Duplicate) {
                refuse({409, "the same seed, draws and commands are stored already", "stored"});
            } else {
                answer([this, submitted, value] {
                    json stored = value;
                    stored["id"] = submitted.id;
                    stored["rank"] = store_.rank(stored["score"], submitted.id);
                    if (submitted.token) {
                        stored["token"] = *submitted.token;
                    }
                    return ::skarmo::server::answer(201, stored);
                });
            }
        });
}

Response Api::withdraw(const std::string& id, const Request& request) {
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("token") || !body["token"].is_string()) {
        return refusal(400, "the body is no JSON object with a token");
    }
    if (!isId(id)) {
        return refusal(404, "no game of that id");
    }
    switch (store_.withdraw(id, sha256Hex(body["token"].get<std::string>()))) {
        case Withdrawal::Done:
            return answer(200, json{{"id", id}, {"withdrawn", true}});
        case Withdrawal::WrongToken:
            return refusal(401, "the token is not that of the game's name");
        case Withdrawal::NoGame:
            break;
    }
    return refusal(404, "no game of that id");
}

}  // namespace skarmo::server
