#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

// Every benchmark reports its time as vs_baseline, a ratio to the cost of the least frame that
// can be drawn, so that the figures hold on a machine of any speed and under load.
namespace skarmo::bench {

// Sets every pixel of an already touched 640 x 480 frame to one colour, in the plainest fast
// way, and keeps the compiler from dropping the stores.
void fillFrame(std::vector<std::uint32_t>& frame);

// Times fillFrame once, before any benchmark runs, so that no filter can leave it out.
void measureBaseline();
// The mean seconds of one fillFrame; measureBaseline must have run.
double baselineSeconds();

using Clock = std::chrono::steady_clock;

// Sets vs_baseline from the seconds that the timed parts of the iterations took, and the target
// beside it when there is one (a target of 0 means none).
void reportRatio(benchmark::State& state, double timedSeconds, double target);

// Runs `prepare`, then `body`, once per iteration; only the body is timed, by the clock that
// timed the baseline, and the library is handed the same times. Register every benchmark that
// uses it with UseManualTime(). (Pausing the library's timer instead would read the thread's
// CPU clock by a system call twice an iteration, which costs more than a robot turn itself.)
template <typename Prepare, typename Body>
void measure(benchmark::State& state, double target, Prepare prepare, Body body) {
    double timed = 0.0;
    for (auto _ : state) {
        prepare();
        const Clock::time_point start = Clock::now();
        body();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> spent = Clock::now() - start;
        state.SetIterationTime(spent.count());
        timed += spent.count();
    }
    reportRatio(state, timed, target);
}

// For a body that leaves nothing to undo.
template <typename Body>
void measure(benchmark::State& state, double target, Body body) {
    measure(
        state, target, [] {}, body);
}

}  // namespace skarmo::bench
