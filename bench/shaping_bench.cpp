// Shaping one long wrapped paragraph, as the layout does for every changed paragraph.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "gui/shaping.h"

namespace {

using namespace quorvel;

// Times the shaping and wrapping of one 2,000-character paragraph, either with the words cached by
// earlier iterations or with the cache emptied in each one. The fonts are read from the system's
// font directory into a registry of the benchmark's own, and a file that cannot be opened gives
// null, which skips the run. The fonts must be registered before the family that names them is
// set, and the request carries that family.
FontBytes read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
}

std::string paragraph(size_t chars) {
    static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "while",
                                  "typesetting", "paragraphs", "of", "ordinary", "prose", "in", "Carlito,"};
    std::string out;
    // Since 7 and 16 share no factor, all 16 words come up before one repeats: the indices run 3,
    // 10, 1, 8 and on.
    for (size_t i = 0; out.size() < chars; ++i) {
        if (!out.empty()) out += ' ';
        out += words[(i * 7 + 3) % std::size(words)];
    }
    // Cut to the exact length, so the last word may be broken off.
    out.resize(chars);
    return out;
}

// cold: every iteration starts without shaped words, as the first layout of a document does.
void shape_paragraph(benchmark::State& state, bool cold) {
    FontRegistry reg;
    auto carlito = read("/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf");
    auto dejavu = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The null tests come first, so neither font is registered unless both files were read.
    if (!carlito || !dejavu || !reg.add_font_data("Carlito", carlito) || !reg.add_font_data("DejaVu Sans", dejavu)) {
        state.SkipWithError("Carlito or DejaVu Sans is not installed");
        return;
    }
    const FontFamily family = reg.set_family("Carlito#0", {"Carlito", "DejaVu Sans"});
    ShapeRequest req;
    req.text = paragraph(2000);
    TextStyle style;
    style.family = family;
    style.size_px = 11.0f * 1.3333334f;  // 11 pt at 100 %
    req.sections.push_back(TextSection{0, req.text.size(), style});
    // 9026 twentieths of a point are 451.3 pt, and at 96 pixels per 72 points that makes about
    // 601.7 px.
    req.wrap_width = 9026.0f / 20.0f * 1.3333334f;  // A4 text width with 1-inch margins
    size_t rows = 0;
    for (auto _ : state) {
        // The clock keeps running here, so the cold figure includes emptying the cache.
        if (cold) clear_shaping_cache();
        GalleyRef g = shape(reg, req);
        rows = g->rows.size();
        benchmark::DoNotOptimize(g);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(req.text.size()));
}
void BM_ShapeWrappedParagraph(benchmark::State& state) { shape_paragraph(state, false); }
void BM_ShapeWrappedParagraphCold(benchmark::State& state) { shape_paragraph(state, true); }
BENCHMARK(BM_ShapeWrappedParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeWrappedParagraphCold)->Unit(benchmark::kMicrosecond);

}  // namespace
