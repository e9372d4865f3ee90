#include "core/memory_return.h"

#include <malloc.h>

#include <atomic>

namespace quorvel {
namespace {

std::atomic<bool> asked{false};

// Blocks from this size on are mapped on their own; the free top of a heap beyond this goes back.
constexpr int kLargeBlock = 4 << 20;
constexpr int kKeptTop = 8 << 20;

}  // namespace

void return_large_blocks_at_once() {
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

void give_back_memory_soon() { asked.store(true, std::memory_order_relaxed); }

bool give_back_memory_if_asked() {
    if (!asked.exchange(false, std::memory_order_relaxed)) return false;
    malloc_trim(0);
    return true;
}

}  // namespace quorvel
