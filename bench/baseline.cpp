#include "baseline.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "headless_screen.h"
#include "platform/platform.h"
#include "platform/screen_format.h"

namespace skarmo::bench {
namespace {

// Measured as a benchmark is: warmed up, then several rounds of about a benchmark's own run
// each, and the median of the rounds' medians.
constexpr double kWarmUpSeconds = 0.2;
constexpr double kRoundSeconds = 0.2;
constexpr int kRounds = 5;
// The fills timed just before and just after each benchmark, after a few untimed ones.
constexpr int kWarmUpBesideFills = 10;
constexpr int kBesideFills = 50;

double& baseline() {
    static double seconds = 0.0;
    return seconds;
}

// The median seconds of one fillFrame over `seconds` of fills, timed fill by fill as measure()
// times each body, so that both carry the same clock reads.
double timedFills(std::span<std::uint32_t> frame, double seconds) {
    std::vector<double> times;
    double timed = 0.0;
    while (timed < seconds) {
        const Clock::time_point start = Clock::now();
        fillFrame(frame);
        const std::chrono::duration<double> spent = Clock::now() - start;
        timed += spent.count();
        times.push_back(spent.count());
    }
    return median(times);
}

double measuredBaseline() {
    const HeadlessScreen screen;
    const std::span<std::uint32_t> frame = screenFrame();
    timedFills(frame, kWarmUpSeconds);
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        rounds.push_back(timedFills(frame, kRoundSeconds));
    }
    return median(rounds);
}

}  // namespace

std::span<std::uint32_t> screenFrame() {
    return {platform::frameBuffer(),
            static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight};
}

void fillFrame(std::span<std::uint32_t> frame) {
    std::fill(frame.begin(), frame.end(), platform::kBlack);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
}

void measureBaseline() {
    baseline() = measuredBaseline();
    benchmark::AddCustomContext("baseline_ns", std::to_string(baseline() * 1e9));
    benchmark::AddCustomContext(
        "vs_baseline",
        "time over the median of 100 fills of a frame timed just before and just after that "
        "benchmark's iterations; baseline_ns is the same fill measured for the whole run before "
        "the benchmarks (and again after them, printed last)");
}

void measureBaselineAgain() {
    const double after = measuredBaseline();
    std::printf("baseline_ns before the benchmarks %.0f, after them %.0f: after / before %.2f\n",
                baseline() * 1e9, after * 1e9, after / baseline());
}

double median(std::vector<double>& times) {
    if (times.empty()) {
        return 0.0;
    }
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

void timeFillsBeside(std::vector<double>& fills) {
    // A frame of the fills' own, the same memory for every benchmark.
    static std::vector<std::uint32_t> frame(
        static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
    for (int fill = 0; fill < kWarmUpBesideFills; ++fill) {
        fillFrame(frame);
    }
    for (int fill = 0; fill < kBesideFills; ++fill) {
        const Clock::time_point start = Clock::now();
        fillFrame(frame);
        const std::chrono::duration<double> spent = Clock::now() - start;
        fills.push_back(spent.count());
    }
}

void reportRatio(benchmark::State& state, std::vector<double>& times, std::vector<double>& fills,
                 double target) {
    const double baselineBeside = median(fills);
    if (times.empty() || baselineBeside <= 0.0) {
        return;
    }
    const double ratio = median(times) / baselineBeside;
    state.counters["vs_baseline"] = ratio;
    if (target > 0.0) {
        state.counters["target"] = target;
        state.SetLabel(ratio <= target ? "within target" : "ABOVE TARGET");
    }
}

// The fill itself as a benchmark, in the screen's frame buffer: a ratio near 1 shows that the
// fills beside it measure what it does.
void baseline(benchmark::State& state) {
    const HeadlessScreen screen;
    const std::span<std::uint32_t> frame = screenFrame();
    measure(state, 0.0, [&] { fillFrame(frame); });
}
BENCHMARK(baseline)->UseManualTime();

}  // namespace skarmo::bench
