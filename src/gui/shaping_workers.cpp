#include "gui/shaping.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/usable_cpus.h"

namespace quorvel {

namespace {

std::atomic<unsigned> g_forced_workers{0};

std::mutex g_probe_mutex;
ShapingProbe g_probe;

ShapingProbe current_probe() {
    std::lock_guard lock(g_probe_mutex);
    return g_probe;
}

// Runs job(index, worker) for every index on `workers` threads (the calling one among them).
// A job's exception (an allocation that failed) stops the others from taking more and leaves
// through the calling thread once every worker is back.
void run_on_workers(size_t count, unsigned workers, const std::function<void(size_t, unsigned)>& job) {
    const ShapingProbe probe = current_probe();
    auto one = [&](size_t i, unsigned worker) {
        if (probe) probe(i, worker);
        job(i, worker);
    };
    if (workers < 2) {
        for (size_t i = 0; i < count; ++i) one(i, 0);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex fault_mutex;
    std::exception_ptr fault;
    auto work = [&](unsigned worker) {
        try {
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = next.fetch_add(1, std::memory_order_relaxed))
                one(i, worker);
        } catch (...) {
            next.store(count, std::memory_order_relaxed);
            std::lock_guard lock(fault_mutex);
            if (!fault) fault = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> pool;
        try {
            pool.reserve(workers - 1);
            for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work, w);
        } catch (...) {  // no thread to be had: those that started and this one do the work
        }
        work(0);
    }
    if (fault) std::rethrow_exception(fault);
}

}  // namespace

void force_shaping_workers(unsigned workers) { g_forced_workers.store(workers, std::memory_order_relaxed); }

void set_shaping_probe(ShapingProbe probe) {
    std::lock_guard lock(g_probe_mutex);
    g_probe = std::move(probe);
}

unsigned shaping_workers(size_t requests, size_t text_bytes) {
    if (const unsigned forced = g_forced_workers.load(std::memory_order_relaxed)) return forced;
    // Faces are immutable and shared; each Shaper has its own HarfBuzz buffer and the word cache
    // is locked, so requests shape independently. Small batches are not worth the threads.
    constexpr size_t kMinParallelBytes = 64 * 1024;
    // Every core but one, which the window keeps for its frames; the per-thread word tables keep
    // the threads from waiting on one another, so more of them still pay, up to a point.
    constexpr unsigned kMaxWorkers = 16;
    if (requests < 16 || text_bytes < kMinParallelBytes) return 1;
    // The CPUs this process may run on (affinity, a container's quota), not the machine's: a
    // thread with no CPU to run on only waits and holds the batch up.
    const unsigned cpus = usable_cpus();
    const unsigned workers = std::min(cpus > 1 ? cpus - 1 : 1u, kMaxWorkers);
    return workers < 2 ? 1 : workers;
}

std::vector<GalleyRef> shape_many(std::span<const ShapeRequest> requests, unsigned workers) {
    std::vector<GalleyRef> out(requests.size());
    if (workers == 0) {
        size_t bytes = 0;
        for (const ShapeRequest& r : requests) bytes += r.text.size();
        workers = shaping_workers(requests.size(), bytes);
    }
    run_on_workers(requests.size(), workers, [&](size_t i, unsigned) { out[i] = shape(requests[i]); });
    return out;
}

std::vector<GalleyRef> shape_made(size_t count, unsigned workers, const RequestMaker& make) {
    std::vector<GalleyRef> out(count);
    run_on_workers(count, std::max(workers, 1u), [&](size_t i, unsigned worker) { out[i] = shape(make(i, worker)); });
    return out;
}

}  // namespace quorvel
