// A long session's memory in the window's own frames, without a GPU: what closing tabs, reopening
// a file from the recent list and saving leave behind once the window is quiet (where it hands
// freed memory back). Each prints its figures beside its targets. Resident memory is the
// process's, so run one at a time:
//   session_memory_bench --benchmark_filter=Reopen
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "headless_window.h"
#include "long_document.h"
#include "resident_memory.h"
#include "app/file_roads.h"
#include "app/read_ahead.h"
#include "docx/save_docx.h"
#include <imgui_internal.h>

using namespace quorvel;
using bench::resident_mb;
using bench::Window;

namespace {

namespace fs = std::filesystem;

// A folder of the run's own for the generated files.
const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quorvel-memory-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("quorvel-memory-bench-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

// The generated document of that many paragraphs as a .docx file (written once per name).
std::string docx_file(int paragraphs, const std::string& name) {
    const fs::path path = folder() / (name + "-" + std::to_string(paragraphs) + ".docx");
    if (!fs::exists(path)) {
        const std::string bytes = *save_docx(bench::long_document(paragraphs));
        std::ofstream(path, std::ios::binary) << bytes;
    }
    return path.string();
}

// The memory of the quiet window after the steps before.
double quiet_mb(Window& window) {
    window.settle();
    give_back_memory_if_asked();
    return resident_mb();
}

uint32_t active_pages(Window& window) {
    const Doc* doc = window.app().active_doc();
    return doc != nullptr && doc->layout ? doc->layout->page_count : 0;
}

// Twelve tabs of the long document opened, each visited (shown and laid out), then all closed.
void BM_TwelveTabsClosed(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(docx_file(paragraphs, "tab" + std::to_string(i)));
    malloc_trim(0);
    double empty = 0, open = 0, closed = 0;
    uint32_t pages = 0;
    for (auto _ : state) {
        Window window;
        empty = quiet_mb(window);
        for (const std::string& file : files) open_path(window.app(), file);
        for (size_t i = 0; i < files.size(); ++i) {
            window.run(cmd::ActivateTab{i});
            pages = active_pages(window);
        }
        open = resident_mb();
        while (!window.app().tabs.empty()) window.run(cmd::CloseTab{});
        closed = quiet_mb(window);
    }
    state.counters["empty_MB"] = empty;
    state.counters["open_MB"] = open;
    state.counters["closed_MB"] = closed;
    state.SetLabel(fmt::format("empty window {:.0f} MB, 12 tabs of {} pages open {:.0f} MB, all closed {:.0f} MB "
                               "({:+.1f} %), target <= +20 %",
                               empty, pages, open, closed, (closed / empty - 1.0) * 100.0));
}
BENCHMARK(BM_TwelveTabsClosed)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One file opened from the recent list and closed again, forty times.
void BM_FortyOpenCloseCycles(benchmark::State& state) {
    const std::string file = docx_file(static_cast<int>(state.range(0)), "cycle");
    double before = 0, first = 0, after = 0;
    uint32_t pages = 0;
    for (auto _ : state) {
        Window window;
        window.app().recent_files = {file};
        before = quiet_mb(window);
        for (int i = 0; i < 40; ++i) {
            window.run(cmd::OpenRecent{0});
            pages = active_pages(window);
            window.run(cmd::CloseTab{});
            if (i == 0) first = quiet_mb(window);
        }
        after = quiet_mb(window);
    }
    state.counters["growth_MB"] = after - before;
    state.SetLabel(fmt::format("40 cycles of {} pages from the recent list: {:.0f} -> {:.0f} MB, {:+.1f} MB, "
                               "target <= +10 MB ({:+.1f} MB after the first cycle's warm-up)",
                               pages, before, after, after - before, after - first));
}
BENCHMARK(BM_FortyOpenCloseCycles)->Arg(670)->Iterations(1)->Unit(benchmark::kMillisecond);

// The file opened from the command line (read and laid out on the reading thread), closed, then
// opened again from the recent list on the window's thread.
void BM_ReopenFromRecent(benchmark::State& state) {
    const std::string file = docx_file(static_cast<int>(state.range(0)), "reopen");
    double first = 0, closed = 0, again = 0;
    uint32_t pages = 0;
    for (auto _ : state) {
        Window window;
        {
            FilesReadAhead ahead({file});
            window.app().files_on_the_way = 1;
            ahead.window_shown();
            std::optional<Result<OpenedDocument>> read;
            while (!(read = ahead.take_ready(0))) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            open_file_on_the_way(window.app(), window.context(), file, std::move(*read));
            // Frames until the layout made on the reading thread is in place.
            for (int i = 0; i < 5000 && active_pages(window) == 0; ++i) {
                window.run(cmd::ActivateTab{0});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        pages = active_pages(window);
        first = quiet_mb(window);
        window.run(cmd::CloseTab{});
        closed = quiet_mb(window);
        window.run(cmd::OpenRecent{0});
        again = quiet_mb(window);
    }
    state.counters["first_MB"] = first;
    state.counters["reopen_MB"] = again;
    state.SetLabel(fmt::format("{} pages: first open {:.0f} MB, closed {:.0f} MB, reopened {:.0f} MB ({:+.1f} %), "
                               "target <= +10 %",
                               pages, first, closed, again, (again / first - 1.0) * 100.0));
}
BENCHMARK(BM_ReopenFromRecent)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Five saves in a row of the open long document.
void BM_FiveSaves(benchmark::State& state) {
    const std::string file = docx_file(static_cast<int>(state.range(0)), "save");
    double before = 0, after = 0, used_before = 0, used_after = 0;
    for (auto _ : state) {
        Window window;
        open_path(window.app(), file);
        window.run(cmd::ActivateTab{0});
        before = quiet_mb(window);
        used_before = bench::in_use_mb();
        for (int i = 0; i < 5; ++i) window.run(cmd::Save{});
        after = quiet_mb(window);
        used_after = bench::in_use_mb();
        // Saved in either language; a failure's message begins otherwise.
        const std::string status = window.app().status ? window.app().status->text : "";
        if (status.rfind("Saved", 0) != 0 && status.find("tersimpan") == std::string::npos)
            state.SkipWithError(status.empty() ? "the saves did not happen" : status.c_str());
    }
    state.counters["before_MB"] = before;
    state.counters["after_MB"] = after;
    state.SetLabel(fmt::format("{:.0f} MB before, {:.0f} MB after five saves ({:+.1f} %), target <= +5 %; "
                               "heaps in use {:.0f} -> {:.0f} MB",
                               before, after, (after / before - 1.0) * 100.0, used_before, used_after));
}
BENCHMARK(BM_FiveSaves)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
