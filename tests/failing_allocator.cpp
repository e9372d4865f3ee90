// The operator new of every test binary: malloc, with a count per thread and one chosen failure.
#include "failing_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised: no thread-local constructor runs inside operator new.
thread_local size_t t_count = 0;
// SIZE_MAX means that no failure is set: the count starts at 0 and in practice never climbs that
// far.
thread_local size_t t_fail_at = SIZE_MAX;
thread_local bool t_failed = false;

void* allocate(size_t size, size_t alignment) {
    // Counted before the test, so the failing call uses up its index too: with t_fail_at at 2 the
    // third call throws, the count is then 3, and the fourth call goes through.
    const size_t index = t_count++;
    if (index == t_fail_at) {
        t_failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which the check below would take for exhausted memory, while
    // operator new has to give a non-null pointer.
    if (size == 0) size = 1;
    void* p = nullptr;
    // The plain forms pass 0 and so go to malloc. Memory from posix_memalign is released with free
    // as well, so the delete operators need not know which branch was taken.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (::posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (!p) throw std::bad_alloc();
    return p;
}

// A chosen failure counts here too: t_failed is set before the throw, and the caller sees null
// instead of the exception.
void* allocate_nothrow(size_t size, size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace quorvel::test {

FailingAllocation::FailingAllocation(size_t index) {
    t_count = 0;
    t_failed = false;
    t_fail_at = index;
}

// The state belongs to the thread, not to the object, so the end of an inner one also disarms an
// outer one.
FailingAllocation::~FailingAllocation() { t_fail_at = SIZE_MAX; }

void fail_allocation_on_this_thread(size_t index) {
    t_count = 0;
    t_failed = false;
    t_fail_at = index;
}

bool FailingAllocation::failed() const { return t_failed; }

size_t allocations_since_last_read() {
    const size_t n = t_count;
    // An armed failure counts from here again: with index 5 set and three allocations made, a read
    // moves the failure to the sixth allocation after it.
    t_count = 0;
    return n;
}

}  // namespace quorvel::test

void* operator new(size_t size) { return allocate(size, 0); }
void* operator new[](size_t size) { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return allocate(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return allocate(size, static_cast<size_t>(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate_nothrow(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate_nothrow(size, 0); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size, static_cast<size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
