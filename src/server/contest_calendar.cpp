#include "server/contest_calendar.h"

#include <array>
#include <chrono>
#include <ctime>

namespace skarmo::server {
namespace {

constexpr std::int64_t kDay = 86400;
// ISO 8601's basic format, which a path takes without escapes.
constexpr const char* kShortId = "%Y%m%dT%H%M%SZ";

std::string formatted(std::int64_t seconds, const char* format) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), format, &parts);
    return text.data();
}

// Floor division, so that times before the epoch fall in the stretch that holds them.
std::int64_t floorTo(std::int64_t value, std::int64_t step) {
    const std::int64_t quotient = value / step;
    return (value % step != 0 && value < 0 ? quotient - 1 : quotient) * step;
}

}  // namespace

ContestTimes ContestCalendar::starting(std::int64_t opens) const {
    // Contests of whole days are named by their day alone.
    std::string id = length_ % kDay == 0 ? isoDate(opens) : formatted(opens, kShortId);
    return {std::move(id), opens, opens + length_, opens + length_ + grace_};
}

ContestTimes ContestCalendar::at(std::int64_t now) const {
    return starting(floorTo(now, length_));
}

std::optional<ContestTimes> ContestCalendar::named(std::string_view id) const {
    std::tm parts{};
    const std::string text(id);
    const char* end = strptime(text.c_str(), length_ % kDay == 0 ? "%Y-%m-%d" : kShortId, &parts);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    const std::int64_t opens = timegm(&parts);
    // Only the one spelling of a contest's start names it.
    if (floorTo(opens, length_) != opens || starting(opens).id != id) {
        return std::nullopt;
    }
    return starting(opens);
}

std::string isoTime(std::int64_t seconds) {
    return formatted(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

std::string isoDate(std::int64_t seconds) {
    return formatted(seconds, "%Y-%m-%d");
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace skarmo::server
