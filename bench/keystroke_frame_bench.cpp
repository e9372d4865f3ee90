// One typed character at page 500 of the long document against the same in a 13-page one, as
// the window's main thread does it: the key event, the undo step, the relayout, the counts and
// every frame the keystroke causes, without a GPU. Target: at most 2 ms above the 13-page figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>

#include "headless_window.h"
#include "long_document.h"
#include "layout/layout.h"

using namespace quorvel;
using bench::Window;

namespace {

void typed_character(benchmark::State& state, int paragraphs, uint32_t page) {
    Window window(bench::long_document(paragraphs));
    const int on = window.place_caret(page);
    const uint64_t before = window.doc().content.revision;
    // Words as a hand types them, so the paragraph grows by ordinary words.
    static constexpr const char* kKeys[] = {"w", "o", "r", "d", " "};
    int frames = 0;
    size_t key = 0;
    for (auto _ : state) frames = window.type(kKeys[key++ % std::size(kKeys)]);
    if (window.doc().content.revision == before) state.SkipWithError("the typing never reached the document");
    state.counters["page"] = on;
    state.counters["frames"] = frames;
    state.counters["pages"] = static_cast<double>(window.doc().layout->page_count);
    state.SetLabel(paragraphs == 100 ? "the 13-page figure" : "target <= 13-page figure + 2 ms");
}

void BM_TypedCharacterShortDocument(benchmark::State& state) { typed_character(state, 100, 6); }
void BM_TypedCharacterAtPage500(benchmark::State& state) { typed_character(state, 10000, 500); }
BENCHMARK(BM_TypedCharacterShortDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TypedCharacterAtPage500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
