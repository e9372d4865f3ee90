#pragma once
// How many CPUs this process may run on at once: its affinity mask, bounded by the cgroup's CPU
// quota when one is set (a container's limit, or taskset).
#include <optional>
#include <string_view>

namespace quorvel {

unsigned usable_cpus();

// The CPUs a quota gives, rounded up: a cgroup v2 "cpu.max" line ("150000 100000"; "max ..."
// sets none), or cgroup v1's quota and period in microseconds (a quota of -1 sets none).
std::optional<unsigned> cpus_of_cpu_max(std::string_view line);
std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period);

}  // namespace quorvel
