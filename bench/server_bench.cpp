// The server's check of a submitted tape (its text read, bounded, replayed by the verifier and
// written back) beside verifyTape alone on the same game of 10,000 turns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <variant>

#include "baseline.h"
#include "game/tape.h"
#include "game/tape_verifier.h"
#include "server/submission.h"
#include "support/tape_bot.h"

namespace skarmo::bench {
namespace {

using namespace skarmo::game;

constexpr std::size_t kTurns = 10000;
constexpr double kServerTarget = 1.2;

// The first bot game from seed 1 up that ends in a defeat after at least kTurns / 2 turns.
const Tape& longDefeat() {
    static const Tape tape = [] {
        for (std::uint64_t seed = 1;; ++seed) {
            const testing::BotGame played =
                testing::playBotGame(seed, 0, seed, {.lingerTurns = 120, .turnLimit = kTurns});
            if (played.tape.end == GameEnd::Defeat && played.tape.score > 0 &&
                played.tape.commands.size() >= kTurns / 2) {
                return played.tape;
            }
        }
    }();
    return tape;
}

void serverCheck(benchmark::State& state) {
    const Tape& tape = longDefeat();
    std::string text;
    for (const std::string& line : tapeLines(tape)) {
        text += line + "\r\n";
    }
    std::vector<double> alone;
    alone.reserve(static_cast<std::size_t>(state.max_iterations));
    const double checked = measure(
        state, 0.0, [&] { alone.push_back(timeOnce([&] { verifyTape(tape); })); },
        [&] {
            if (std::holds_alternative<server::Refusal>(server::proveTape(text))) {
                state.SkipWithError(
                    std::get<server::Refusal>(server::proveTape(text)).line.c_str());
            }
        });
    const double verify = median(alone);
    if (verify > 0.0) {
        state.counters["vs_verifyTape"] = checked / verify;
        state.counters["server_target"] = kServerTarget;
        state.counters["turns"] = static_cast<double>(tape.commands.size());
    }
}
BENCHMARK(serverCheck)->Name("serverCheck/long")->UseManualTime();

}  // namespace
}  // namespace skarmo::bench
