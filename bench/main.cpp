// The game's benchmarks: a frame, a turn and its parts, the pictures and the window's present,
// each as a ratio to the baseline fill of one frame.
#include <benchmark/benchmark.h>

#include "baseline.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    skarmo::bench::measureBaseline();
    benchmark::RunSpecifiedBenchmarks();
    skarmo::bench::measureBaselineAgain();
    benchmark::Shutdown();
    return 0;
}
