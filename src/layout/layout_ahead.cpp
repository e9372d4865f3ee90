/*
 * Hands one layout from the thread that makes it to the one that takes it, with all shared state
 * under one mutex. The maker passes wait_for_start, then run or fail; both end in finish, which
 * stores a result or a fault and sets done_ for take and on_ready.
 */
#include "layout/layout_ahead.h"

#include <utility>

namespace quorvel {

void LayoutAhead::start() {
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    start_cv_.notify_all();
}

void LayoutAhead::wait_for_start() {
    std::unique_lock lock(mutex_);
    start_cv_.wait(lock, [this] { return started_; });
}

void LayoutAhead::run(DocContent content, float zoom) {
    std::optional<LaidOutAhead> made;
    std::exception_ptr fault;
    try {
        made.emplace();
        made->layout = std::make_shared<DocLayout>();
        made->cache = std::make_shared<GalleyCache>();
        relayout_document(content, zoom, *made->cache, *made->layout);
        made->content = std::move(content);
    } catch (...) {
        made.reset();
        fault = std::current_exception();
    }
    finish(std::move(made), fault);
}

void LayoutAhead::fail(std::exception_ptr fault) { finish(std::nullopt, fault); }

void LayoutAhead::finish(std::optional<LaidOutAhead> made, std::exception_ptr fault) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(made);
        fault_ = fault;
        done_ = true;
        // Moved out under the lock but called after it is released, so a callback may call take()
        // without deadlocking on mutex_.
        wake = std::move(wake_);
    }
    done_cv_.notify_all();
    if (wake) wake();
}

std::optional<LaidOutAhead> LayoutAhead::take(bool wait) {
    // start() locks mutex_ itself, so it must come before the lock below.
    if (wait) start();
    std::unique_lock lock(mutex_);
    if (wait) done_cv_.wait(lock, [this] { return done_; });
    if (!done_) return std::nullopt;
    // The exchange clears the fault, so it is thrown once; later calls return none.
    if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
    return std::exchange(result_, std::nullopt);
}

void LayoutAhead::on_ready(std::function<void()> wake) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            wake_ = std::move(wake);
            return;
        }
    }
    if (wake) wake();
}

}  // namespace quorvel
