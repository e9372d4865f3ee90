/*
 * Reads the listed files on a worker thread, hands the results over through a future, then lays
 * out the last one that opened. The worker goes on in a fixed order: results delivered, fonts
 * loaded, window shown, layout run. Fonts load once per process behind a shared future.
 */
#include "app/read_ahead.h"

#include <mutex>

#include "fonts/system_fonts.h"
#include "layout/layout_ahead.h"

namespace quorvel {
namespace {

std::shared_future<void>& system_fonts() {
    static std::once_flag once;
    static std::shared_future<void> loading;
    std::call_once(once, [] { loading = std::async(std::launch::async, [] { load_system_fonts(); }).share(); });
    return loading;
}

}  // namespace

void start_loading_system_fonts() { (void)system_fonts(); }

void wait_for_system_fonts() { system_fonts().get(); }

// With no files no thread starts and reading_ stays invalid, so wait() returns at once and take()
// reads directly.
FilesReadAhead::FilesReadAhead(std::vector<std::string> files) : files_(std::move(files)) {
    if (files_.empty()) return;
    start_loading_system_fonts();
    std::promise<std::vector<Result<OpenedDocument>>> read;
    reading_ = read.get_future();
    auto layout = std::make_shared<LayoutAhead>();
    layout_ = layout;
    worker_ = std::thread([files = files_, read = std::move(read), layout = std::move(layout)]() mutable {
        std::vector<Result<OpenedDocument>> results;
        std::shared_ptr<LayoutAhead> ahead;
        DocContent copy;
        try {
            results.reserve(files.size());
            for (const std::string& file : files) results.push_back(load_document(file));
            // The tab of the last file that opens is the one shown first.
            for (size_t i = results.size(); i-- > 0;) {
                if (!results[i]) continue;
                ahead = layout;
                results[i]->layout_ahead = ahead;
                // A copy, because the result itself moves to the asking thread while the layout
                // still needs the content.
                copy = results[i]->content;
                break;
            }
        } catch (...) {
            // A fault on the reading thread comes out on the thread that asks.
            read.set_exception(std::current_exception());
            return;
        }
        read.set_value(std::move(results));
        // Drops the spare reference, so that a use_count() of 1 below means only ahead is left.
        layout.reset();
        if (!ahead) return;
        try {
            wait_for_system_fonts();
        } catch (...) {
            // The promise is already spent, so a font failure travels through the layout object.
            ahead->fail(std::current_exception());
            return;
        }
        ahead->wait_for_start();
        // Nothing else holds it when its tab is gone, or the file was never taken.
        if (ahead.use_count() == 1) return;
        ahead->run(std::move(copy), Doc{}.zoom);
    });
}

FilesReadAhead::~FilesReadAhead() {
    // Without this start a worker still in wait_for_start() would never end and join() would hang.
    window_shown();
    if (worker_.joinable()) worker_.join();
}

void FilesReadAhead::window_shown() {
    if (auto layout = layout_.lock()) layout->start();
}

void FilesReadAhead::wait() {
    if (!reading_.valid()) return;
    results_ = reading_.get();
    taken_.assign(results_.size(), false);
}

Result<OpenedDocument> FilesReadAhead::take(const std::string& path) {
    wait();
    // A path listed twice is served by its two entries in turn; after clear() the loop finds
    // nothing.
    for (size_t i = 0; i < results_.size() && i < files_.size(); ++i) {
        if (taken_[i] || files_[i] != path) continue;
        taken_[i] = true;
        return std::move(results_[i]);
    }
    return load_document(path);
}

void FilesReadAhead::clear() {
    wait();
    results_.clear();
    taken_.clear();
}

}  // namespace quorvel
