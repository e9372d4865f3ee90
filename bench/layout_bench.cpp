// Layout of a long document from an empty cache, and relayout after one typed character.
#include <benchmark/benchmark.h>

#include "core/utf8.h"
#include "doc/editing.h"
#include "gui/font_registry.h"
#include "layout/layout.h"

using namespace quorvel;

namespace {

// 403 pages: 10,000 paragraphs with lists and a table every 500 paragraphs.
DocContent long_document() {
    DocContent c = new_document();
    // Drops whatever paragraphs new_document() supplies, so that indices count only the generated
    // ones.
    c.paragraphs.clear();
    const std::string sentence = "The quick brown fox jumps over the lazy dog near the river bank. ";
    uint32_t table_id = 1;
    for (int i = 0; i < 10000; ++i) {
        auto p = std::make_shared<Paragraph>();
        // Every third paragraph holds the sentence twice, 130 characters against 65.
        p->chars = utf8_to_code_points(sentence + (i % 3 == 0 ? sentence : ""));
        p->formats.assign(p->chars.size(), CharFormat{});
        p->para_id = next_generation();
        // Five list items end each block of twenty, alternating in kind: 15 is a bullet, 16
        // numbered, 17 a bullet.
        if (i % 20 >= 15) p->format.list_kind = i % 2 ? ListKind::Bullet : ListKind::Numbered;
        // Tables come at i = 250, 750 and so on, 20 in all. Their 12 cells each go in ahead of
        // paragraph i, so the document holds 10,240 paragraphs.
        if (i % 500 == 250) {
            for (uint16_t row = 0; row < 4; ++row)
                for (uint16_t col = 0; col < 3; ++col) {
                    auto cell = std::make_shared<Paragraph>();
                    cell->chars = utf8_to_code_points("cell text");
                    cell->formats.assign(cell->chars.size(), CharFormat{});
                    cell->para_id = next_generation();
                    cell->table_cell = TableCell{table_id, row, col, 1, VerticalMerge::None};
                    c.paragraphs.push_back(cell);
                }
            // Stored under the id the cells above carry, with one width for each of the three
            // columns.
            c.tables[table_id++] = TableInfo{{3000, 3000, 3000}, true};
        }
        c.paragraphs.push_back(std::move(p));
    }
    c.revision = next_generation();
    return c;
}

void BM_LayoutFromEmptyCache(benchmark::State& state) {
    FontRegistry::global().add_default_fonts();
    const DocContent c = long_document();
    uint64_t pages = 0;
    for (auto _ : state) {
        // Built inside the loop so that no galley survives from one iteration to the next.
        GalleyCache cache;
        DocLayout l = layout_document(c, 1.0f, cache);
        pages = l.page_count;
        benchmark::DoNotOptimize(l);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LayoutFromEmptyCache)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterKeystroke(benchmark::State& state) {
    FontRegistry::global().add_default_fonts();
    DocContent c = long_document();
    GalleyCache cache;
    DocLayout l;
    // Fills the cache and the layout before timing starts, so the loop measures the edit and a
    // relayout of kept state.
    relayout_document(c, 1.0f, cache, l);
    uint64_t offset = 0;
    for (auto _ : state) {
        // Index 5000 is the body paragraph made at i = 4880, behind the 120 cells of ten tables.
        // It starts with 65 characters and only grows, so offsets 0 to 39 stay inside it.
        insert_text(c, Position{5000, offset++ % 40}, "x", CharFormat{});
        relayout_document(c, 1.0f, cache, l);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_RelayoutAfterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
