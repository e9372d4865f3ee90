// Edits that change many paragraphs of the long document (10,000 paragraphs, 1,499 pages) at once, as a tab
// makes them: the edit, then the page editor's relayout. Each prints its time's target and the
// memory the process keeps afterwards beside what it keeps after a fresh open of the document.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "long_document.h"
#include "doc/editing.h"
#include "doc/paste.h"
#include "doc/ranges.h"
#include "doc/undo.h"
#include "editor/keyboard.h"
#include "editor/page_editor.h"
#include "gui/font_registry.h"
#include "layout/layout.h"
#include "ui/find_window.h"

using namespace quorvel;

namespace {

constexpr int kParagraphs = 10000;
const char* const kWord = "quorvel";

const DocContent& document() {
    static const DocContent made = bench::long_document(kParagraphs);
    return made;
}

// The document with kWord at the start of every body paragraph: 10,000 of them.
const DocContent& document_with_word() {
    static const DocContent made = [] {
        DocContent c = document();
        for (size_t i = 0; i < c.size(); ++i)
            if (!c.para(i).table_cell) insert_text(c, Position{i, 0}, std::string(kWord) + " ", CharFormat{});
        return c;
    }();
    return made;
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double trimmed_resident_mb() {
    malloc_trim(0);
    return resident_mb();
}

// Megabytes of the text of paragraphs the edit made: while the undo step keeps the old text,
// the document's text is held twice whatever the layout does.
double new_text_mb(const DocContent& before, const DocContent& after) {
    std::unordered_set<const Paragraph*> old;
    for (const ParagraphRef& p : before.paragraphs) old.insert(p.get());
    double bytes = 0;
    for (const ParagraphRef& p : after.paragraphs)
        if (!old.contains(p.get()))
            bytes += static_cast<double>(p->chars.capacity() * sizeof(char32_t) + p->formats.capacity() * sizeof(CharFormat));
    return bytes / (1024.0 * 1024.0);
}

// A tab opened on the content and laid out, as after opening the file.
Doc opened(const DocContent& content) {
    static bool fonts = false;
    if (!fonts) FontRegistry::global().add_default_fonts();
    fonts = true;
    Doc doc = make_doc(content);
    relayout_if_stale(doc);
    return doc;
}

// Times `edit` and the relayout after it; `prepare` runs untimed on the freshly opened tab.
void run_edit(benchmark::State& state, const DocContent& content, const std::function<void(Doc&)>& prepare,
              const std::function<void(Doc&)>& edit, const char* target) {
    double fresh_mb = 0, after_mb = 0, text_mb = 0;
    uint64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Doc> doc;
        doc.emplace(opened(content));
        fresh_mb = trimmed_resident_mb();
        if (prepare) {
            prepare(*doc);
            relayout_if_stale(*doc);
        }
        state.ResumeTiming();
        edit(*doc);
        relayout_if_stale(*doc);
        benchmark::DoNotOptimize(doc->layout);
        state.PauseTiming();
        after_mb = trimmed_resident_mb();
        text_mb = new_text_mb(content, doc->content);
        pages = doc->layout->page_count;
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["fresh_MB"] = fresh_mb;
    state.counters["after_MB"] = after_mb;
    state.counters["new_text_MB"] = text_mb;
    state.SetLabel(fmt::format("{}; RSS {:.0f} MB after it, {:.0f} MB after a fresh open ({:+.1f} %; {:+.1f} % beside the "
                               "{:.0f} MB of new paragraphs' text), target within 10 %",
                               target, after_mb, fresh_mb, (after_mb / fresh_mb - 1.0) * 100.0,
                               ((after_mb - text_mb) / fresh_mb - 1.0) * 100.0, text_mb));
}

void select_all_and_delete(Doc& doc) {
    select_all(doc);
    handle_key(doc, EditorKey::Delete, false, false);
}

void BM_SelectAllDelete(benchmark::State& state) {
    run_edit(state, document(), nullptr, select_all_and_delete, "target <= 30 ms on the 10,000-paragraph document");
}
BENCHMARK(BM_SelectAllDelete)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UndoSelectAllDelete(benchmark::State& state) {
    run_edit(state, document(), select_all_and_delete, [](Doc& doc) { undo(doc); }, "target <= 80 ms on the 10,000-paragraph document");
}
BENCHMARK(BM_UndoSelectAllDelete)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllOfAWord(benchmark::State& state) {
    uint64_t replaced = 0;
    run_edit(state, document_with_word(), nullptr,
             [&](Doc& doc) { replaced = replace_all_matches(doc, kWord, "kata", true); },
             "10,000 matches, target <= 150 ms on the 10,000-paragraph document");
    state.counters["replaced"] = static_cast<double>(replaced);
}
BENCHMARK(BM_ReplaceAllOfAWord)->Iterations(5)->Unit(benchmark::kMillisecond);

// 1,000 paragraphs copied from the document, pasted in its middle.
void BM_PasteThousandParagraphs(benchmark::State& state) {
    const DocContent& c = document();
    const Position from{c.size() / 4, 0};
    size_t last = from.paragraph + 1000;
    while (c.para(last).table_cell) ++last;
    InternalClipboard clip;
    clip.text = range_text(c, from, Position{last, 0});
    clip.fragment = copy_range(c, from, Position{last, 0});
    run_edit(state, c,
             [&](Doc& doc) {
                 size_t at = doc.content.size() / 2;
                 while (doc.content.para(at).table_cell) ++at;
                 set_caret(doc, Position{at, 0});
             },
             [&](Doc& doc) { paste_text(doc, clip.text, &clip); }, "target <= 50 ms on the 10,000-paragraph document");
}
BENCHMARK(BM_PasteThousandParagraphs)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
