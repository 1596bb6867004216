#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// Every benchmark reports its time as vs_baseline, a ratio to the cost of the least frame that
// can be drawn, so that the figures hold on a machine of any speed and under load.
namespace skarmo::bench {

// The frame buffer of the open screen: the baseline fills the very pixels that the benchmarks
// draw into, so that both meet the same memory. Only while a HeadlessScreen is alive.
std::span<std::uint32_t> screenFrame();
// Sets every pixel of an already touched 640 x 480 frame to one colour, in the plainest fast
// way, and keeps the compiler from dropping the stores.
void fillFrame(std::span<std::uint32_t> frame);

// Times fillFrame before any benchmark runs, so that no filter can leave it out: warmed up, in
// several rounds, the median; reported as the run's baseline_ns.
void measureBaseline();
// Times it again in the same way after the benchmarks, and prints both: a ratio far from 1
// says the machine's load changed during the run, which the fills beside each benchmark follow.
void measureBaselineAgain();

using Clock = std::chrono::steady_clock;

// The median of the times: a burst of load from elsewhere on a shared machine moves it far less
// than it moves the mean. Reorders the times.
double median(std::vector<double>& times);

// Times kBesideFills fills of a frame, appending their seconds to `fills`: measure() does it
// just before and just after a benchmark's iterations, so that its baseline meets the machine
// as the benchmark did, however the load changes during the run.
void timeFillsBeside(std::vector<double>& fills);

// Sets vs_baseline, the median of the iterations' timed parts over the median of the fills
// timed beside them, and the target beside it when there is one (a target of 0 means none).
void reportRatio(benchmark::State& state, std::vector<double>& times, std::vector<double>& fills,
                 double target);

// Runs `prepare`, then `body`, once per iteration; only the body is timed, by the clock that
// timed the baseline, and the library is handed the same times. Register every benchmark that
// uses it with UseManualTime(). (Pausing the library's timer instead would read the thread's
// CPU clock by a system call twice an iteration, which costs more than a robot turn itself.)
// Returns the median seconds of the body.
template <typename Prepare, typename Body>
double measure(benchmark::State& state, double target, Prepare prepare, Body body) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    std::vector<double> fills;
    timeFillsBeside(fills);
    for (auto _ : state) {
        prepare();
        const Clock::time_point start = Clock::now();
        body();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> spent = Clock::now() - start;
        state.SetIterationTime(spent.count());
        times.push_back(spent.count());
    }
    timeFillsBeside(fills);
    reportRatio(state, times, fills, target);
    return median(times);
}

// For a body that leaves nothing to undo.
template <typename Body>
double measure(benchmark::State& state, double target, Body body) {
    return measure(
        state, target, [] {}, body);
}

// The seconds one call of `body` takes, by the clock of measure().
template <typename Body>
double timeOnce(Body body) {
    const Clock::time_point start = Clock::now();
    body();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace skarmo::bench
