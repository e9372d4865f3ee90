#pragma once
// Makes one chosen allocation of the current thread fail with std::bad_alloc, as a machine that
// ran out of memory would, so that the open, layout and save roads can be tested against it
// without using the memory. Every test binary's operator new counts through here.
#include <cstddef>

namespace quorvel::test {

// While alive, the `index`-th allocation (from 0) made by this thread through operator new
// throws std::bad_alloc; the allocations before and after it succeed.
class FailingAllocation {
public:
    explicit FailingAllocation(size_t index);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the chosen allocation came (and failed).
    bool failed() const;
};

// From now on the `index`-th allocation of this thread fails, until the thread ends or a
// FailingAllocation ends: for a thread the test does not run, from a callback it makes there.
void fail_allocation_on_this_thread(size_t index);

// Allocations this thread has made through operator new since the counter was last read.
size_t allocations_since_last_read();

}  // namespace quorvel::test
