#include "baseline.h"

#include <algorithm>
#include <string>

#include "platform/geometry.h"

namespace skarmo::bench {
namespace {

// Long enough to average out the odd interruption, as a benchmark's own run does.
constexpr double kBaselineSeconds = 0.5;
constexpr int kWarmUpFills = 100;

double& baseline() {
    static double seconds = 0.0;
    return seconds;
}

}  // namespace

void fillFrame(std::vector<std::uint32_t>& frame) {
    std::fill(frame.begin(), frame.end(), platform::kBlack);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
}

void measureBaseline() {
    std::vector<std::uint32_t> frame(
        static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
    for (int i = 0; i < kWarmUpFills; ++i) {
        fillFrame(frame);
    }
    // Timed fill by fill, as measure() times each body, so both carry the same clock reads.
    double timed = 0.0;
    long fills = 0;
    while (timed < kBaselineSeconds) {
        const Clock::time_point start = Clock::now();
        fillFrame(frame);
        const std::chrono::duration<double> spent = Clock::now() - start;
        timed += spent.count();
        ++fills;
    }
    baseline() = timed / static_cast<double>(fills);
    benchmark::AddCustomContext("baseline_ns", std::to_string(baseline() * 1e9));
}

double baselineSeconds() {
    return baseline();
}

void reportRatio(benchmark::State& state, double timedSeconds, double target) {
    if (state.iterations() == 0 || baselineSeconds() <= 0.0) {
        return;
    }
    const double ratio = timedSeconds / static_cast<double>(state.iterations()) / baselineSeconds();
    state.counters["vs_baseline"] = ratio;
    if (target > 0.0) {
        state.counters["target"] = target;
        state.SetLabel(ratio <= target ? "within target" : "ABOVE TARGET");
    }
}

// Measured again as a benchmark, after main's measurement: a ratio near 1 shows that the
// machine stayed as busy as it was.
void baseline(benchmark::State& state) {
    std::vector<std::uint32_t> frame(
        static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
    measure(state, 0.0, [&] { fillFrame(frame); });
}
BENCHMARK(baseline)->UseManualTime();

}  // namespace skarmo::bench
