#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// When each contest runs: stretches of a fixed length from the epoch (whole UTC days by
// default), each named by its start, each followed by a grace in which the games begun before
// its close may be finished.
namespace skarmo::server {

struct ContestTimes {
    std::string id;
    // Seconds since the epoch.
    std::int64_t opens = 0;
    std::int64_t closes = 0;
    // The grace's end: every game is over and the seed may be shown.
    std::int64_t reveals = 0;
};

class ContestCalendar {
public:
    // `length` and `grace` in seconds; `length` at least 1.
    ContestCalendar(std::int64_t length, std::int64_t grace) : length_(length), grace_(grace) {}

    // The contest open at `now`.
    ContestTimes at(std::int64_t now) const;
    // The contest of that name; none for a name no contest of this length has.
    std::optional<ContestTimes> named(std::string_view id) const;

private:
    ContestTimes starting(std::int64_t opens) const;

    std::int64_t length_;
    std::int64_t grace_;
};

// "2027-01-04T21:30:00Z".
std::string isoTime(std::int64_t seconds);
// "2027-01-04".
std::string isoDate(std::int64_t seconds);
std::int64_t secondsNow();

}  // namespace skarmo::server
