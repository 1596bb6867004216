#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game's words as a listener takes them in: a turn's or a reading key's words read back
// into what they name, for the tests that hold the words to the board and the player who
// decides by them alone.
namespace skarmo::testing {

// An offset, x east and y south.
struct Offset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool operator==(const Offset&) const = default;
    auto operator<=>(const Offset&) const = default;
};

// A robot as the words name it: by its exact offset, or by a compass point and steps.
struct HeardRobot {
    std::optional<Offset> offset;
    std::string point;
    std::int32_t steps = 0;
};

struct HeardWords {
    std::vector<std::string> sentences;
    bool caught = false;
    bool won = false;
    bool exitReached = false;
    bool teleported = false;
    // The compass points of the robots next to the player, in the order said.
    std::vector<std::string> danger;
    // Where the danger sentence stands among the sentences.
    std::optional<std::size_t> dangerAt;
    // With a danger, the ways no step takes.
    std::vector<std::string> closed;
    // "debris" or "edge", and the way of the step.
    std::string blockedBy;
    std::string blockedWay;
    std::vector<HeardRobot> robots;
    std::optional<std::size_t> robotsLeft;
    std::optional<Offset> exit;
    std::optional<std::int32_t> points;
    std::optional<std::int32_t> score;
    std::optional<std::int32_t> level;
    // The answer of the look around: each compass point with what stands there.
    std::vector<std::pair<std::string, std::string>> around;
};

std::vector<std::string> splitWords(std::string_view text, std::string_view separator);
// "2 east, 1 north" as (2, -1); nullopt when it is no offset.
std::optional<Offset> offsetOf(std::string_view text);
// The unit step of a compass point.
Offset stepOf(std::string_view point);
// The compass point of a unit step.
std::string_view pointOfStep(const Offset& step);
HeardWords hear(std::string_view text);

}  // namespace skarmo::testing
