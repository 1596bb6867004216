#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/tape.h"

// A submitted game checked as far as it can be without the store: the body and the name's form,
// then the tape read, bounded and replayed by the game's own reader and verifier.
namespace skarmo::server {

inline constexpr std::size_t kLargestTape = 64 * 1024;
inline constexpr std::size_t kMostTurns = 100'000;
// A replay skips its draws one by one (a billion take seconds); this many take about 40 ms, far
// more than the runs of any player reach.
inline constexpr std::uint64_t kMostDrawsChecked = 10'000'000;

// A refusal: its HTTP status, its one line, and its kind for the metrics.
struct Refusal {
    int status = 400;
    std::string line;
    std::string kind;
};

struct Submission {
    std::string name;
    std::optional<std::string> token;
    std::string tape;
};

// {"name": "...", "token": "..." (optional), "tape": "..."}, the name of the stated form.
std::variant<Submission, Refusal> readSubmission(std::string_view body);

struct ProvedGame {
    game::Tape tape;
    // The tape as the game writes it, lines ended by CR LF.
    std::string text;
    // The day whose seed a daily tape carries; empty for another source.
    std::string dailyDate;
    // The same seed, draws and commands give the same fingerprint.
    std::string fingerprint;
};

// The tape's text read, bounded and replayed; only a tape that ends as recorded, in defeat or
// victory with a score above 0, and, when daily, with the seed of its date or the day before.
std::variant<ProvedGame, Refusal> proveTape(std::string_view text);

// "defeat", "victory" or "given up".
std::string_view resultName(game::GameEnd end);

}  // namespace skarmo::server
