#include "platform/net/contest_client.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/net/http_client.h"

namespace skarmo::platform {
namespace {

constexpr std::size_t kBoardCells = 80 * 58;
// Far longer than any id the server makes.
constexpr std::size_t kLongestId = 200;

// An id the server gave, put into a path only when it is made of the letters no path or query
// reads otherwise.
bool safeInPath(std::string_view id) {
    return !id.empty() && id.size() <= kLongestId && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':';
    });
}

std::optional<std::int32_t> numberIn(const nlohmann::json& object, const char* key,
                                     std::int64_t low, std::int64_t high) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    const auto value = found->get<std::int64_t>();
    if (value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> textIn(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<SeenState> seenStateOf(const nlohmann::json& state) {
    if (!state.is_object()) {
        return std::nullopt;
    }
    const auto turn = numberIn(state, "turn", 0, INT32_MAX);
    const auto level = numberIn(state, "level", 0, INT32_MAX);
    const auto score = numberIn(state, "score", 0, INT32_MAX);
    const auto outcomeWord = textIn(state, "outcome");
    const std::optional<SeenOutcome> outcome =
        outcomeWord ? seenOutcomeOf(*outcomeWord) : std::nullopt;
    const auto cells = state.find("cells");
    if (!turn || !level || !score || !outcome || cells == state.end() || !cells->is_array() ||
        cells->size() > kBoardCells) {
        return std::nullopt;
    }
    SeenState seen{*turn, *level, *score, *outcome, {}};
    seen.cells.reserve(cells->size());
    for (const nlohmann::json& cell : *cells) {
        if (!cell.is_object()) {
            return std::nullopt;
        }
        const auto x = numberIn(cell, "x", 1, 80);
        const auto y = numberIn(cell, "y", 1, 58);
        const auto kindWord = textIn(cell, "kind");
        const std::optional<SeenKind> kind = kindWord ? seenKindOf(*kindWord) : std::nullopt;
        if (!x || !y || !kind) {
            return std::nullopt;
        }
        seen.cells.push_back({*x, *y, *kind});
    }
    return seen;
}

SeenAnswer lost(std::string line) {
    return {SeenFate::Lost, {}, std::move(line)};
}

// The answer of a request that plays: its state when it played, else why it was lost or
// refused, in the server's words where it gives some.
SeenAnswer answerOf(const HttpAnswer& answer, nlohmann::json& read) {
    if (answer.status == 0) {
        return lost("no answer: " + answer.failure);
    }
    read = nlohmann::json::parse(answer.body, nullptr, false);
    const SeenFate fate = fateOfStatus(answer.status);
    const std::string status = "HTTP " + std::to_string(answer.status);
    if (fate != SeenFate::Played) {
        const std::optional<std::string> error =
            read.is_object() ? textIn(read, "error") : std::nullopt;
        return {fate, {}, error ? *error : status};
    }
    const std::optional<SeenState> state =
        read.is_object() && read.contains("state") ? seenStateOf(read["state"]) : std::nullopt;
    if (!state) {
        return {SeenFate::Refused, {}, status + " without a state of the game"};
    }
    return {SeenFate::Played, *state, {}};
}

}  // namespace

std::optional<SeenState> seenStateOfAnswer(std::string_view text) {
    const nlohmann::json read = nlohmann::json::parse(text, nullptr, false);
    if (!read.is_object() || !read.contains("state")) {
        return std::nullopt;
    }
    return seenStateOf(read["state"]);
}

ContestClient::ContestClient(std::string server, std::string name, std::string token)
    : server_(std::move(server)), name_(std::move(name)), token_(std::move(token)) {
    while (server_.ends_with('/')) {
        server_.pop_back();
    }
}

SeenAnswer ContestClient::start() {
    nlohmann::json read;
    if (contest_.empty()) {
        const HttpAnswer current = getJson(server_ + "/api/v1/contests/current");
        if (current.status == 0) {
            return lost("no answer: " + current.failure);
        }
        read = nlohmann::json::parse(current.body, nullptr, false);
        const std::optional<std::string> id = read.is_object() ? textIn(read, "id") : std::nullopt;
        if (current.status != 200) {
            const std::optional<std::string> error =
                read.is_object() ? textIn(read, "error") : std::nullopt;
            return {fateOfStatus(current.status),
                    {},
                    error ? *error : "HTTP " + std::to_string(current.status)};
        }
        if (!id || !safeInPath(*id)) {
            return {SeenFate::Refused, {}, "no contest's id in the server's answer"};
        }
        contest_ = *id;
    }
    nlohmann::json body = {{"name", name_}};
    if (!token_.empty()) {
        body["token"] = token_;
    }
    SeenAnswer answer =
        answerOf(postJson(server_ + "/api/v1/contests/" + contest_ + "/games", body.dump()), read);
    if (answer.fate != SeenFate::Played) {
        return answer;
    }
    const std::optional<std::string> game = textIn(read, "game");
    if (!game || !safeInPath(*game)) {
        return {SeenFate::Refused, {}, "no game's id in the server's answer"};
    }
    game_ = *game;
    if (const std::optional<std::string> token = textIn(read, "token")) {
        token_ = *token;
    }
    return answer;
}

SeenAnswer ContestClient::play(std::int32_t turn, char letter) {
    const nlohmann::json body = {{"turn", turn}, {"command", std::string(1, letter)}};
    nlohmann::json read;
    return answerOf(postJson(server_ + "/api/v1/contest-games/" + game_ + "/turns", body.dump()),
                    read);
}

}  // namespace skarmo::platform
