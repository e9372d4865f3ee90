#include "core/memory_return.h"

#include <malloc.h>

#include <atomic>

namespace quorvel {
namespace {

std::atomic<bool> asked{false};

}  // namespace

void give_back_memory_soon() { asked.store(true, std::memory_order_relaxed); }

bool give_back_memory_if_asked() {
    if (!asked.exchange(false, std::memory_order_relaxed)) return false;
    malloc_trim(0);
    return true;
}

}  // namespace quorvel
