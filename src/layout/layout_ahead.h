#pragma once
// A document's first layout, made on another thread from a copy of its content while the window
// comes up. The copy shares the document's paragraphs, so the result is the layout of the
// document as it was read, and a later relayout resumes from it as from any other.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "layout/layout.h"

namespace quorvel {

struct LaidOutAhead {
    // What it was made from. Kept until the result is taken: while it holds the paragraphs, an
    // edit of the document copies them instead of changing what the other thread reads.
    DocContent content;
    std::shared_ptr<DocLayout> layout;
    std::shared_ptr<GalleyCache> cache;
};

class LayoutAhead {
public:
    // Lets the making begin. Until then wait_for_start() holds the making thread: the window's
    // first frame goes first, since its renderer and the layout's workers slow each other down.
    void start();
    void wait_for_start();
    // Lays `content` out at `zoom` on the calling thread and keeps the result for take(); a fault
    // comes out of take() instead.
    void run(DocContent content, float zoom);
    // Gives up: take() throws the fault.
    void fail(std::exception_ptr fault);
    // The result once it is made, waiting for it when `wait` (which starts the making); none
    // before it is made, and none after it was taken.
    std::optional<LaidOutAhead> take(bool wait);
    // Calls `wake` once the result is made: at once when it is, else on the thread that made it.
    void on_ready(std::function<void()> wake);

private:
    void finish(std::optional<LaidOutAhead> made, std::exception_ptr fault);

    std::mutex mutex_;
    std::condition_variable done_cv_;
    std::condition_variable start_cv_;
    bool started_ = false;
    bool done_ = false;
    std::optional<LaidOutAhead> result_;
    std::exception_ptr fault_;
    std::function<void()> wake_;
};

}  // namespace quorvel
