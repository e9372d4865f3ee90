#include "app/read_ahead.h"

#include <new>

#include "fonts/system_fonts.h"
#include "layout/layout_ahead.h"

namespace quorvel {

FilesReadAhead::FilesReadAhead(std::vector<std::string> files) : files_(std::move(files)) {
    if (files_.empty()) return;
    start_loading_system_fonts();
    results_.resize(files_.size());
    auto layout = std::make_shared<LayoutAhead>();
    layout_ = layout;
    worker_ = std::thread([this, layout = std::move(layout)]() mutable {
        // Nothing may leave this thread: a fault of its own comes out of take_ready.
        try {
            read_files(layout);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            if (!fault_) fault_ = std::current_exception();
            if (wake_) wake_();
        }
    });
}

void FilesReadAhead::read_files(std::shared_ptr<LayoutAhead>& layout) {
    std::shared_ptr<LayoutAhead> ahead;
    DocContent copy;
    // The tab of the last file that opens is the one shown first and laid out ahead, so the
    // latest file that opened is held back until a later one opens or the list ends.
    std::optional<size_t> held;
    for (size_t i = 0; i <= files_.size(); ++i) {
        std::optional<Result<OpenedDocument>> result;
        std::exception_ptr fault;
        try {
            if (i < files_.size()) result = load_document(files_[i]);
        } catch (...) {
            // A fault on the reading thread comes out on the thread that asks.
            fault = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            if (fault) {
                fault_ = fault;
            } else if (result) {
                if (*result) held = i;
                results_[i] = std::move(result);
                ready_ = held.value_or(i + 1);
            } else {
                if (held) {
                    try {
                        copy = results_[*held]->value().content;
                        ahead = layout;
                        results_[*held]->value().layout_ahead = ahead;
                    } catch (const std::bad_alloc&) {
                        // No copy to lay out: the tab is laid out when it shows.
                        ahead.reset();
                    }
                }
                ready_ = files_.size();
            }
            // Called here: a copy of it could fail to allocate. It only posts an event.
            if (wake_) wake_();
        }
        if (fault) return;
    }
    layout.reset();
    if (!ahead) return;
    // A tab that holds it waits for it: every way out of here finishes it.
    try {
        wait_for_system_fonts();
        ahead->wait_for_start();
    } catch (...) {
        ahead->fail(std::current_exception());
        return;
    }
    // Nothing else holds it when its tab is gone, or the file was never taken.
    if (ahead.use_count() == 1) return;
    ahead->run(std::move(copy), Doc{}.zoom);
}

FilesReadAhead::~FilesReadAhead() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        for (auto& result : results_) result.reset();
    }
    window_shown();
    if (!worker_.joinable()) return;
    worker_.join();
    // The fonts' thread that the reading started ends before what it fills goes.
    try {
        wait_for_system_fonts();
    } catch (...) {
    }
}

void FilesReadAhead::window_shown() {
    if (auto layout = layout_.lock()) layout->start();
}

void FilesReadAhead::on_each_read(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::optional<Result<OpenedDocument>> FilesReadAhead::take_ready(size_t index) {
    std::lock_guard lock(mutex_);
    if (fault_) std::rethrow_exception(fault_);
    if (index >= ready_ || !results_[index]) return std::nullopt;
    std::optional<Result<OpenedDocument>> out = std::move(results_[index]);
    results_[index].reset();
    return out;
}

}  // namespace quorvel
