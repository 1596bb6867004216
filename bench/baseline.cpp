#include "baseline.h"

#include <algorithm>
#include <string>

#include "platform/geometry.h"

namespace skarmo::bench {
namespace {

// As long as a benchmark's own run.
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
    std::vector<double> times;
    double timed = 0.0;
    while (timed < kBaselineSeconds) {
        const Clock::time_point start = Clock::now();
        fillFrame(frame);
        const std::chrono::duration<double> spent = Clock::now() - start;
        timed += spent.count();
        times.push_back(spent.count());
    }
    baseline() = median(times);
    benchmark::AddCustomContext("baseline_ns", std::to_string(baseline() * 1e9));
}

double baselineSeconds() {
    return baseline();
}

double median(std::vector<double>& times) {
    if (times.empty()) {
        return 0.0;
    }
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

void reportRatio(benchmark::State& state, std::vector<double>& times, double target) {
    if (times.empty() || baselineSeconds() <= 0.0) {
        return;
    }
    const double ratio = median(times) / baselineSeconds();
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
