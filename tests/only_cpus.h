#pragma once
// Narrows the calling thread's CPU affinity for a test, as `taskset` would for the process.
#include <gtest/gtest.h>
#include <sched.h>

namespace quorvel::test {

// Keeps the calling thread on the first `count` CPUs of its affinity while it lives (0: all of them).
class OnlyCpus {
public:
    explicit OnlyCpus(unsigned count) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof(saved_), &saved_);
        if (count == 0) return;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < int(count); ++cpu)
            if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &narrow), ++taken;
        EXPECT_EQ(sched_setaffinity(0, sizeof(narrow), &narrow), 0);
    }
    ~OnlyCpus() { sched_setaffinity(0, sizeof(saved_), &saved_); }
    OnlyCpus(const OnlyCpus&) = delete;
    OnlyCpus& operator=(const OnlyCpus&) = delete;

private:
    cpu_set_t saved_;
};

}  // namespace quorvel::test
