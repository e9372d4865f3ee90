// One typed character at page 500 of the long document against the same in a 100-paragraph one,
// as the window's main thread does it: the key event, the undo step, the relayout, the counts and
// every frame the keystroke causes, without a GPU. Targets: at most 2 ms above the short
// document's figure, at most two frames drawn per key, and no draw of an unchanged picture.
#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <map>

#include <fmt/format.h>
#include <imgui.h>

#include "headless_window.h"
#include "long_document.h"
#include "layout/layout.h"

using namespace quorvel;

namespace {

using bench::Window;

// The pages of the generated document as the window lays it out.
uint32_t window_pages(int paragraphs) {
    static std::map<int, uint32_t> known;
    auto it = known.find(paragraphs);
    if (it != known.end()) return it->second;
    Window window(bench::long_document(paragraphs));
    return known[paragraphs] = window.doc().layout->page_count;
}

void typed_character(benchmark::State& state, int paragraphs, uint32_t page) {
    Window window(bench::long_document(paragraphs));
    const int on = window.place_caret(page);
    const uint64_t before = window.doc().content.revision;
    // Words as a hand types them, so the paragraph grows by ordinary words.
    static constexpr const char* kKeys[] = {"w", "o", "r", "d", " "};
    int frames = 0;
    size_t key = 0;
    const uint64_t draws_before = window.draws();
    for (auto _ : state) frames = window.type(kKeys[key++ % std::size(kKeys)]);
    if (window.doc().content.revision == before) state.SkipWithError("the typing never reached the document");
    const double draws = static_cast<double>(window.draws() - draws_before) / static_cast<double>(state.iterations());
    const uint32_t pages = window.doc().layout->page_count;  // grown by the typing
    state.counters["page"] = on;
    state.counters["frames"] = frames;
    state.counters["draws"] = draws;
    state.counters["pages"] = pages;
    state.SetLabel(fmt::format("{:.2f} draws per key, target <= 2; {}", draws,
                               paragraphs == 100 ? fmt::format("the {}-page figure", window_pages(100))
                                                 : fmt::format("target <= {}-page figure + 2 ms", window_pages(100))));
}

// The window left alone with the caret blinking: only the frames whose picture changed are drawn.
void BM_IdleWithCaretBlinking(benchmark::State& state) {
    Window window(bench::long_document(100));
    window.place_caret(1);
    uint64_t draws = 0, changes = 0;
    for (auto _ : state) {
        const uint64_t d = window.draws(), c = window.changes();
        window.idle(10.0);
        draws = window.draws() - d;
        changes = window.changes() - c;
    }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["changes"] = static_cast<double>(changes);
    state.SetLabel(fmt::format("10 idle seconds: {} draws for {} screen changes, target: draws = changes", draws, changes));
}

void BM_TypedCharacterShortDocument(benchmark::State& state) { typed_character(state, 100, 6); }
void BM_TypedCharacterAtPage500(benchmark::State& state) { typed_character(state, 10000, 500); }
BENCHMARK(BM_IdleWithCaretBlinking)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedCharacterShortDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TypedCharacterAtPage500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
