#include "platform/net/table_client.h"

#include <nlohmann/json.hpp>

#include "platform/net/http_client.h"

namespace skarmo::platform {
namespace {

Submitted unanswered(std::string line) {
    Submitted submitted;
    submitted.line = std::move(line);
    return submitted;
}

}  // namespace

Submitted submitTape(const std::string& server, const std::string& name, const std::string& token,
                     const std::string& tape) {
    nlohmann::json body = {{"name", name}, {"tape", tape}};
    if (!token.empty()) {
        body["token"] = token;
    }
    std::string url = server;
    while (url.ends_with('/')) {
        url.pop_back();
    }
    const HttpAnswer answer = postJson(url + "/api/v1/games", body.dump());
    if (answer.status == 0) {
        return unanswered("no answer: " + answer.failure);
    }
    const nlohmann::json read = nlohmann::json::parse(answer.body, nullptr, false);
    const std::string status = "HTTP " + std::to_string(answer.status);
    if (!read.is_object()) {
        return unanswered(status + " without the server's JSON");
    }
    Submitted submitted;
    submitted.answered = true;
    submitted.status = answer.status;
    if (answer.status == 201 && read.contains("rank") && read["rank"].is_number_integer() &&
        read.contains("id") && read["id"].is_string()) {
        submitted.rank = read["rank"].get<long long>();
        submitted.id = read["id"].get<std::string>();
        if (read.contains("token") && read["token"].is_string()) {
            submitted.token = read["token"].get<std::string>();
        }
        return submitted;
    }
    if (answer.status >= 400 && read.contains("error") && read["error"].is_string()) {
        submitted.line = read["error"].get<std::string>();
        return submitted;
    }
    return unanswered(status + " without a rank or an error");
}

}  // namespace skarmo::platform
