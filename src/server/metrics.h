#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The counts /metrics shows in Prometheus's text format.
namespace skarmo::server {

class Metrics {
public:
    void request(const std::string& route, int status, double seconds);
    void verification(double seconds);
    void refusal(const std::string& kind);
    std::string text();

private:
    static constexpr std::array<double, 10> kBuckets = {0.001, 0.002, 0.005, 0.01, 0.02,
                                                        0.05,  0.1,   0.2,   0.5,  1.0};
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
        void add(double seconds);
    };
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latencies_;
    Histogram verifications_;
    std::map<std::string, std::uint64_t> refusals_;
};

}  // namespace skarmo::server
