// A package showing one 10000 × 10000 progressive JPEG of 380 scans thirty times, against the
// same package without its pictures: the first frame (target: within 1 s), a typed key while
// the picture is still being decoded (target: within 100 ms), and building the saved package
// (target: no more than without the pictures plus copying their bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "editor/picture_decoding.h"
#include "editor/texture_cache.h"
#include "headless_window.h"
#include "many_pictures_package.h"

using namespace quorvel;
using bench::Window;

namespace {

const std::string& huge_jpeg() {
    static const std::string jpeg = test::many_scan_jpeg(10000, 10000);
    return jpeg;
}

// Without references the package holds no picture at all.
DocContent opened(int references) {
    auto d = open_docx(test::package_with_pictures(references ? huge_jpeg() : std::string(), references));
    return d ? std::move(d->content) : new_document();
}

void first_frame(benchmark::State& state, int references) {
    for (auto _ : state) {
        state.PauseTiming();
        DocContent content = opened(references);
        state.ResumeTiming();
        Window window(std::move(content));  // runs every frame that is due
        benchmark::DoNotOptimize(window.doc().layout);
    }
    state.SetLabel(references ? "target <= 1000 ms" : "the figure without pictures");
}

void BM_FirstFrameWithoutPictures(benchmark::State& state) { first_frame(state, 0); }
void BM_FirstFrameThirtyPictures(benchmark::State& state) { first_frame(state, 30); }
BENCHMARK(BM_FirstFrameWithoutPictures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstFrameThirtyPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TypedKeyWhilePicturesDecode(benchmark::State& state) {
    Window window(opened(30));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) window.type("a");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto& cache = window.doc().texture_cache;
    state.counters["still_decoding"] = cache && cache->inbox && cache->inbox->outstanding() > 0 ? 1 : 0;
    state.counters["seconds_typing"] = seconds;
    state.SetLabel("target <= 100 ms");
}
BENCHMARK(BM_TypedKeyWhilePicturesDecode)->Unit(benchmark::kMillisecond)->Iterations(20);

void save(benchmark::State& state, int references) {
    const DocContent content = opened(references);
    size_t bytes = 0;
    for (auto _ : state) {
        auto saved = save_docx(content);
        bytes = saved ? saved->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(references ? "target <= without + copying the picture" : "the figure without pictures");
}

void BM_SaveWithoutPictures(benchmark::State& state) { save(state, 0); }
void BM_SaveThirtyPictures(benchmark::State& state) { save(state, 30); }
BENCHMARK(BM_SaveWithoutPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThirtyPictures)->Unit(benchmark::kMillisecond);

// What copying the picture's bytes costs, the allowance of the target above.
void BM_CopyPictureBytes(benchmark::State& state) {
    const std::string& jpeg = huge_jpeg();
    for (auto _ : state) {
        std::string copy(jpeg.size(), '\0');
        std::memcpy(copy.data(), jpeg.data(), jpeg.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond);

}  // namespace
