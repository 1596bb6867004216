#include "server/metrics.h"

#include <sstream>

namespace skarmo::server {

void Metrics::Histogram::add(double seconds) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            ++counts[i];
        }
    }
    ++count;
    sum += seconds;
}

void Metrics::request(const std::string& route, int status, double seconds) {
    const std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    latencies_[route].add(seconds);
}

void Metrics::verification(double seconds) {
    const std::lock_guard lock(mutex_);
    verifications_.add(seconds);
}

void Metrics::refusal(const std::string& kind) {
    const std::lock_guard lock(mutex_);
    ++refusals_[kind];
}

std::string Metrics::text() {
    const std::lock_guard lock(mutex_);
    std::ostringstream out;
    const auto histogram = [&](const std::string& name, const std::string& labels,
                               const Histogram& h) {
        const std::string comma = labels.empty() ? "" : ",";
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            out << name << "_bucket{" << labels << comma << "le=\"" << kBuckets[i] << "\"} "
                << h.counts[i] << "\n";
        }
        out << name << "_bucket{" << labels << comma << "le=\"+Inf\"} " << h.count << "\n";
        const std::string braces = labels.empty() ? "" : "{" + labels + "}";
        out << name << "_sum" << braces << " " << h.sum << "\n";
        out << name << "_count" << braces << " " << h.count << "\n";
    };
    out << "# HELP skarmo_requests_total HTTP requests answered, by route and status.\n"
        << "# TYPE skarmo_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        out << "skarmo_requests_total{route=\"" << key.first << "\",status=\"" << key.second
            << "\"} " << count << "\n";
    }
    out << "# HELP skarmo_request_seconds Time from a whole request to its answer, by route.\n"
        << "# TYPE skarmo_request_seconds histogram\n";
    for (const auto& [route, h] : latencies_) {
        histogram("skarmo_request_seconds", "route=\"" + route + "\"", h);
    }
    out << "# HELP skarmo_verification_seconds Replays of submitted tapes.\n"
        << "# TYPE skarmo_verification_seconds histogram\n";
    histogram("skarmo_verification_seconds", "", verifications_);
    out << "# HELP skarmo_refusals_total Submissions refused, by kind.\n"
        << "# TYPE skarmo_refusals_total counter\n";
    for (const auto& [kind, count] : refusals_) {
        out << "skarmo_refusals_total{kind=\"" << kind << "\"} " << count << "\n";
    }
    return out.str();
}

}  // namespace skarmo::server
