// The check of a tape against the rules alone: the same turns played by playCommand, without
// the letters, the digests and the comparisons; and the check on many threads at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "baseline.h"
#include "game/tape.h"
#include "game/tape_verifier.h"
#include "game/turn.h"
#include "support/tape_bot.h"

namespace skarmo::bench {
namespace {

using namespace skarmo::game;

constexpr std::size_t kTurns = 10000;
constexpr double kVerifyTarget = 1.2;

// The first bot game from seed 1 up that lasts all kTurns turns, given up on the last.
const Tape& longTape() {
    static const Tape tape = [] {
        for (std::uint64_t seed = 1;; ++seed) {
            const testing::BotGame played =
                testing::playBotGame(seed, 0, seed, {.lingerTurns = 120, .turnLimit = kTurns});
            if (played.tape.commands.size() == kTurns) {
                return played.tape;
            }
        }
    }();
    return tape;
}

// The rules' own time for the tape's turns.
void playRules(const Tape& tape, const std::vector<KeyCommand>& commands) {
    Game game;
    beginTapeGame(game, tape);
    for (const KeyCommand& command : commands) {
        benchmark::DoNotOptimize(playCommand(game, command));
    }
}

void verifyTape10000(benchmark::State& state) {
    const Tape& tape = longTape();
    std::vector<KeyCommand> commands;
    for (const char letter : tape.commands) {
        commands.push_back(commandOfLetter(letter));
    }
    std::vector<double> rules;
    rules.reserve(static_cast<std::size_t>(state.max_iterations));
    const double verify = measure(
        state, 0.0, [&] { rules.push_back(timeOnce([&] { playRules(tape, commands); })); },
        [&] {
            const TapeVerdict verdict = verifyTape(tape);
            if (!verdict.asRecorded) {
                state.SkipWithError(verdict.text.c_str());
            }
        });
    const double rule = median(rules);
    if (rule > 0.0) {
        state.counters["vs_rules"] = verify / rule;
        state.counters["rules_target"] = kVerifyTarget;
    }
}
BENCHMARK(verifyTape10000)->Name("verifyTape/10000")->UseManualTime();

// The same tape verified on N threads at once, each verifying with games of its own; every
// thread counts its tapes, so that items_per_second is the rate of all of them together.
void verifyTapeThreads(benchmark::State& state) {
    const Tape& tape = longTape();
    for (auto _ : state) {
        const TapeVerdict verdict = verifyTape(tape);
        if (!verdict.asRecorded) {
            state.SkipWithError(verdict.text.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(verifyTapeThreads)
    ->Name("verifyTape/10000/threads")
    ->UseRealTime()
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        // 1, 2, 4 and 8 threads, as many as there are cores.
        const auto cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
        for (int threads = 1; threads <= std::min(8, cores); threads *= 2) {
            benchmark->Threads(threads);
        }
    });

}  // namespace
}  // namespace skarmo::bench
