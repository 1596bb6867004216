#pragma once

// The cores this process may run on: its CPU affinity (taskset, a cgroup's cpuset), which the
// machine's count of cores ignores; at least 1.
namespace skarmo::server {

unsigned cores();

}  // namespace skarmo::server
