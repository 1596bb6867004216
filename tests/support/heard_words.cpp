#include "support/heard_words.h"

#include <array>
#include <cstdlib>

namespace skarmo::testing {
namespace {

struct Point {
    std::string_view name;
    Offset step;
};

constexpr std::array<Point, 8> kPoints = {{
    {"north", {0, -1}},
    {"north-east", {1, -1}},
    {"east", {1, 0}},
    {"south-east", {1, 1}},
    {"south", {0, 1}},
    {"south-west", {-1, 1}},
    {"west", {-1, 0}},
    {"north-west", {-1, -1}},
}};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::int32_t number(std::string_view text) {
    return static_cast<std::int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
}

HeardRobot robotOf(std::string_view text) {
    HeardRobot robot;
    text.remove_prefix(std::string_view("robot ").size());
    if (const std::optional<Offset> offset = offsetOf(text)) {
        robot.offset = offset;
        robot.steps = std::max(std::abs(offset->dx), std::abs(offset->dy));
        return robot;
    }
    const std::vector<std::string> parts = splitWords(text, ", ");
    robot.point = parts.front();
    robot.steps = parts.size() > 1 ? number(parts[1]) : 0;
    return robot;
}

}  // namespace

std::vector<std::string> splitWords(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos;
         from = at + separator.size()) {
        parts.emplace_back(text.substr(from, at - from));
    }
    parts.emplace_back(text.substr(from));
    return parts;
}

std::optional<Offset> offsetOf(std::string_view text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    Offset offset;
    for (const std::string& part : splitWords(text, ", ")) {
        const std::vector<std::string> words = splitWords(part, " ");
        if (words.size() != 2) {
            return std::nullopt;
        }
        const std::int32_t n = number(words[0]);
        const Offset unit = stepOf(words[1]);
        offset.dx += unit.dx * n;
        offset.dy += unit.dy * n;
    }
    return offset;
}

Offset stepOf(std::string_view point) {
    for (const Point& p : kPoints) {
        if (p.name == point) {
            return p.step;
        }
    }
    return {};
}

std::string_view pointOfStep(const Offset& step) {
    for (const Point& p : kPoints) {
        if (p.step == step) {
            return p.name;
        }
    }
    return "here";
}

HeardWords hear(std::string_view text) {
    HeardWords heard;
    if (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    heard.sentences = splitWords(text, ". ");
    for (std::size_t i = 0; i < heard.sentences.size(); ++i) {
        const std::string_view sentence = heard.sentences[i];
        if (startsWith(sentence, "Caught by a robot")) {
            heard.caught = true;
        } else if (startsWith(sentence, "Last level done")) {
            heard.won = true;
        } else if (sentence == "Exit reached") {
            heard.exitReached = true;
        } else if (sentence == "Teleported") {
            heard.teleported = true;
        } else if (startsWith(sentence, "Danger: ")) {
            heard.dangerAt = i;
            for (const std::string& robot : splitWords(sentence.substr(8), ", ")) {
                heard.danger.push_back(robot.substr(std::string_view("robot ").size()));
            }
        } else if (startsWith(sentence, "No step ")) {
            heard.closed = splitWords(sentence.substr(8), ", ");
        } else if (startsWith(sentence, "Blocked by debris ")) {
            heard.blockedBy = "debris";
            heard.blockedWay = sentence.substr(std::string_view("Blocked by debris ").size());
        } else if (startsWith(sentence, "Blocked by the board's edge ")) {
            heard.blockedBy = "edge";
            heard.blockedWay =
                sentence.substr(std::string_view("Blocked by the board's edge ").size());
        } else if (startsWith(sentence, "Nearest: ") || startsWith(sentence, "Within 10 steps: ")) {
            for (const std::string& robot :
                 splitWords(sentence.substr(sentence.find(": ") + 2), "; ")) {
                heard.robots.push_back(robotOf(robot));
            }
        } else if (sentence == "No robots left") {
            heard.robotsLeft = 0;
        } else if (sentence.ends_with(" left")) {
            heard.robotsLeft = static_cast<std::size_t>(number(sentence));
        } else if (startsWith(sentence, "Exit ")) {
            heard.exit = offsetOf(sentence.substr(5));
        } else if (startsWith(sentence, "Level ")) {
            heard.level = number(sentence.substr(6));
        } else if (sentence.find(" point") != std::string_view::npos &&
                   sentence.find(", score ") != std::string_view::npos) {
            heard.points = number(sentence);
            heard.score = number(sentence.substr(sentence.find(", score ") + 8));
        } else if (startsWith(sentence, "Around: ")) {
            for (const std::string& item : splitWords(sentence.substr(8), ", ")) {
                const std::size_t space = item.find(' ');
                heard.around.emplace_back(item.substr(0, space), item.substr(space + 1));
            }
        }
    }
    return heard;
}

}  // namespace skarmo::testing
