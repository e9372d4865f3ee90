/*
 * Takes the number of CPUs in the affinity mask and lowers it to the tightest cgroup CPU quota
 * found. The quota search reads /proc/self/cgroup for the process's own folder, then tries the
 * quota files there and in each parent folder, under both the v2 and v1 mount points. A file that
 * is absent or sets no limit drops out as nullopt, so it does not affect the minimum. Nothing is
 * cached: each call reads the files again.
 */
#include "platform/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

// The whole text must be a number once outer spaces and newlines are trimmed, so "max", "12x" and
// empty text give nullopt, while "-1" parses.
std::optional<long long> number(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<unsigned> cpus_of(long long quota, long long period) {
    // A v1 quota of -1 ends here as no limit, and a zero period never reaches the division.
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2.
    return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An empty v leaves the minimum alone; an empty minimum takes the first value.
void take_min(std::optional<unsigned>& into, std::optional<unsigned> v) {
    if (v && (!into || *v < *into)) into = v;
}

// The folder of the process's cgroup for a v1 controller ("cpu") or v2 (""), from /proc/self/cgroup.
std::optional<std::string> cgroup_path(const std::string& cgroups, std::string_view controller) {
    std::istringstream lines(cgroups);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string_view list = std::string_view(line).substr(a + 1, b - a - 1);
        // The v2 line looks like "0::/a", with nothing between its colons.
        bool match = controller.empty() ? list.empty() : false;
        for (size_t at = 0; !controller.empty() && at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            // Whole names are compared, so "cpu" matches in "cpu,cpuacct" but not in "cpuset".
            if (list.substr(at, comma - at) == controller) match = true;
            at = comma + 1;
        }
        if (match) return line.substr(b + 1);
    }
    return std::nullopt;
}

// "/a/b" gives "/a/b", "/a" and "" (the root of the mount).
std::vector<std::string> self_and_parents(std::string path) {
    std::vector<std::string> out;
    // Without this, "/" would list the mount root twice, as "/" and as "".
    if (path == "/") path.clear();
    while (true) {
        out.push_back(path);
        const size_t slash = path.rfind('/');
        if (path.empty() || slash == std::string::npos) break;
        path.resize(slash);
    }
    return out;
}

// The tightest quota of the cgroup and the ones above it that the process can see.
std::optional<unsigned> cgroup_quota() {
    std::optional<unsigned> best;
    const std::string cgroups = read_text("/proc/self/cgroup").value_or("");
    if (std::optional<std::string> path = cgroup_path(cgroups, ""))
        for (const std::string& p : self_and_parents(*path))
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                if (auto line = read_text(std::string(root) + p + "/cpu.max")) take_min(best, cpus_of_cpu_max(*line));
    // With no v1 "cpu" line, "/" leaves just the mount root to try.
    for (const std::string& p : self_and_parents(cgroup_path(cgroups, "cpu").value_or("/")))
        for (const char* root : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            auto quota = read_text(std::string(root) + p + "/cpu.cfs_quota_us");
            auto period = read_text(std::string(root) + p + "/cpu.cfs_period_us");
            if (quota && period) take_min(best, cpus_of_cfs(*quota, *period));
        }
    return best;
}

}  // namespace

std::optional<unsigned> cpus_of_cpu_max(std::string_view line) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto quota = number(line.substr(0, space));
    const auto period = number(line.substr(space + 1));
    if (!quota || !period) return std::nullopt;  // "max" among them
    return cpus_of(*quota, *period);
}

std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period) {
    const auto q = number(quota);
    const auto p = number(period);
    if (!q || !p) return std::nullopt;
    return cpus_of(*q, *p);
}

unsigned usable_cpus() {
    unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the call fails, the hardware count stands.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = std::max(1, CPU_COUNT(&set));
    if (const std::optional<unsigned> quota = cgroup_quota()) cpus = std::min(cpus, *quota);
    return cpus;
}

}  // namespace quorvel
