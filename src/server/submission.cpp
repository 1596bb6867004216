#include "server/submission.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/tape_verifier.h"
#include "platform/random.h"
#include "server/names.h"
#include "server/secrets.h"

namespace skarmo::server {
namespace {

// The game's core keeps its state at module level, so one replay at a time in this process.
std::mutex coreMutex;

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

std::string dateText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text.data();
}

// The day of the tape's date or of the day before whose seed it carries, if either does.
std::optional<std::string> dailyDateOf(const game::Tape& tape) {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (std::sscanf(tape.date.c_str(), "%4u-%2u-%2u", &year, &month, &day) != 3) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                           std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) {
        return std::nullopt;
    }
    const std::chrono::sys_days ended(date);
    for (const std::chrono::sys_days each : {ended, ended - std::chrono::days(1)}) {
        std::string text = dateText(each);
        if (platform::dailySeed(text) == tape.seed) {
            return text;
        }
    }
    return std::nullopt;
}

Refusal refused(int status, std::string line, std::string kind) {
    return {status, std::move(line), std::move(kind)};
}

}  // namespace

std::string_view resultName(game::GameEnd end) {
    switch (end) {
        case game::GameEnd::Defeat:
            return "defeat";
        case game::GameEnd::Victory:
            return "victory";
        case game::GameEnd::GivenUp:
            break;
    }
    return "given up";
}

std::variant<Submission, Refusal> readSubmission(std::string_view body) {
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    const auto text = [&](const char* key) -> const std::string* {
        if (!json.is_object() || !json.contains(key) || !json[key].is_string()) {
            return nullptr;
        }
        return json[key].get_ptr<const std::string*>();
    };
    const std::string* name = text("name");
    const std::string* tape = text("tape");
    if (name == nullptr || tape == nullptr ||
        (json.is_object() && json.contains("token") && text("token") == nullptr)) {
        return refused(400, "the body is no JSON object with a name and a tape, both strings",
                       "body");
    }
    if (!isPlayerName(*name)) {
        return refused(400,
                       "a name is 1 to 20 letters (A-Z, a-z), digits, spaces, hyphens, "
                       "underscores or full stops",
                       "name");
    }
    Submission submission{*name, std::nullopt, *tape};
    if (const std::string* token = text("token")) {
        submission.token = *token;
    }
    return submission;
}

std::variant<ProvedGame, Refusal> proveTape(std::string_view text) {
    if (text.size() > kLargestTape) {
        return refused(413, "the tape is over 64 KiB", "too large");
    }
    game::TapeReading reading = game::readTape(linesOf(text));
    if (!reading.tape) {
        return refused(400, reading.error, "not a tape");
    }
    game::Tape& tape = *reading.tape;
    if (tape.commands.size() > kMostTurns) {
        return refused(413, "the tape is over 100000 turns", "too large");
    }
    if (tape.draws > kMostDrawsChecked) {
        return refused(413, "the tape's draws are over " + std::to_string(kMostDrawsChecked),
                       "too large");
    }
    std::string dailyDate;
    if (tape.source == game::SeedSource::Daily) {
        const std::optional<std::string> day = dailyDateOf(tape);
        if (!day) {
            return refused(422, "a daily tape whose seed is not that of its date or the day before",
                           "not daily");
        }
        dailyDate = *day;
    }
    game::TapeVerdict verdict;
    {
        const std::lock_guard lock(coreMutex);
        verdict = game::verifyTape(tape);
    }
    if (!verdict.asRecorded) {
        return refused(422, verdict.text, "not as recorded");
    }
    if (tape.end == game::GameEnd::GivenUp) {
        return refused(422, "a game given up enters no table", "no entry");
    }
    if (tape.score <= 0) {
        return refused(422, "a game that scored nothing enters no table", "no entry");
    }
    std::string written;
    for (const std::string& line : game::tapeLines(tape)) {
        written += line;
        written += "\r\n";
    }
    std::string fingerprint = sha256Hex(std::to_string(tape.seed) + " " +
                                        std::to_string(tape.draws) + " " + tape.commands);
    return ProvedGame{std::move(tape), std::move(written), std::move(dailyDate),
                      std::move(fingerprint)};
}

}  // namespace skarmo::server
