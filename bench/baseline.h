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
// The median seconds of one fillFrame; measureBaseline must have run.
double baselineSeconds();

using Clock = std::chrono::steady_clock;

// The median of the times: a burst of load from elsewhere on a shared machine moves it far less
// than it moves the mean. Reorders the times.
double median(std::vector<double>& times);

// Sets vs_baseline, the median of the iterations' timed parts over the baseline, and the target
// beside it when there is one (a target of 0 means none).
void reportRatio(benchmark::State& state, std::vector<double>& times, double target);

// Runs `prepare`, then `body`, once per iteration; only the body is timed, by the clock that
// timed the baseline, and the library is handed the same times. Register every benchmark that
// uses it with UseManualTime(). (Pausing the library's timer instead would read the thread's
// CPU clock by a system call twice an iteration, which costs more than a robot turn itself.)
template <typename Prepare, typename Body>
void measure(benchmark::State& state, double target, Prepare prepare, Body body) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        prepare();
        const Clock::time_point start = Clock::now();
        body();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> spent = Clock::now() - start;
        state.SetIterationTime(spent.count());
        times.push_back(spent.count());
    }
    reportRatio(state, times, target);
}

// For a body that leaves nothing to undo.
template <typename Body>
void measure(benchmark::State& state, double target, Body body) {
    measure(
        state, target, [] {}, body);
}

}  // namespace skarmo::bench
