// The long document at 15, 149 and 1,499 pages: open, cold layout, relayout after a
// keystroke in the middle and at the start, count update, save, and peak memory. Each prints its
// figure beside its target in its label, with the page count its document really lays out to. Peak memory is the process's, so run it alone:
//   long_document_bench --benchmark_filter=PeakMemory
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "long_document.h"
#include "resident_memory.h"
#include "doc/editing.h"
#include "doc/text_counts.h"
#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "gui/font_registry.h"
#include "gui/shaping.h"
#include "layout/layout.h"
#include "platform/parallel_deflate.h"
#include "platform/zip_archive.h"

using namespace quorvel;

namespace {

// Times opening, layout, relayout, counting, saving and compression of the generated document, and
// measures the memory it takes. Inputs are built on first use and kept by paragraph count: the
// content here, its packaged bytes in saved(), which opening and compression read. Benchmarks that
// edit work on their own copy of the content. The memory measurement makes its input itself, so
// that these maps add nothing to its figure for that size.
const DocContent& document(int paragraphs) {
    static std::map<int, DocContent> made;
    auto it = made.find(paragraphs);
    if (it == made.end()) it = made.emplace(paragraphs, bench::long_document(paragraphs)).first;
    return it->second;
}

// The lookup comes first because emplace's argument would otherwise save the document on every
// call. A returned reference stays valid while other sizes are added, since std::map does not move
// its entries.
const std::string& saved(int paragraphs) {
    static std::map<int, std::string> made;
    auto it = made.find(paragraphs);
    if (it == made.end()) it = made.emplace(paragraphs, *save_docx(document(paragraphs))).first;
    return it->second;
}

void fonts() {
    static bool added = false;
    if (!added) FontRegistry::global().add_default_fonts();
    added = true;
}

// The pages the generated document lays out to at zoom 1.
uint32_t pages_of(int paragraphs) {
    static std::map<int, uint32_t> known;
    auto it = known.find(paragraphs);
    if (it != known.end()) return it->second;
    fonts();
    GalleyCache cache;
    return known[paragraphs] = layout_document(document(paragraphs), 1.0f, cache).page_count;
}

// The target, with the page count of this run's document and of the long one it is set for.
void label(benchmark::State& state, std::string_view target) {
    state.SetLabel(fmt::format("{} pages; {}", pages_of(static_cast<int>(state.range(0))),
                               fmt::format(fmt::runtime(target), pages_of(10000))));
}

void BM_Open(benchmark::State& state) {
    const std::string& bytes = saved(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto opened = open_docx(bytes);
        benchmark::DoNotOptimize(opened);
    }
    label(state, "target: open + first layout <= 600 ms at {} pages");
}
BENCHMARK(BM_Open)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Nothing shaped before: the word cache and the galley cache start empty.
void BM_ColdLayout(benchmark::State& state) {
    fonts();
    const DocContent& c = document(static_cast<int>(state.range(0)));
    uint64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_shaping_cache();
        state.ResumeTiming();
        GalleyCache cache;
        DocLayout l = layout_document(c, 1.0f, cache);
        pages = l.page_count;
        benchmark::DoNotOptimize(l);
    }
    state.counters["pages"] = static_cast<double>(pages);
    size_t chars = 0;
    for (const ParagraphRef& p : c.paragraphs) chars += p->size();
    state.counters["chars"] = static_cast<double>(chars);
    label(state, "target <= 250 ms at {} pages");
}
BENCHMARK(BM_ColdLayout)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One typed character and the relayout of the kept layout, as the page editor does it.
void relayout_after_keystroke(benchmark::State& state, double where) {
    fonts();
    DocContent c = document(static_cast<int>(state.range(0)));
    GalleyCache cache;
    DocLayout layout;
    // The first full layout stays outside the timing; the loop then updates this same layout and
    // cache.
    relayout_document(c, 1.0f, cache, layout);
    // The fraction is taken of the last index and cut down: 120 entries at 0.4 give 119 * 0.4 =
    // 47.6, so 47. The search then moves forward past table cells and short entries. It has no end
    // check and relies on a long paragraph lying ahead, and the minimum of 40 characters keeps the
    // insertion offsets, 1 to 30, inside the text.
    size_t p = static_cast<size_t>(static_cast<double>(c.size() - 1) * where);
    while (c.para(p).table_cell || c.para(p).size() < 40) ++p;
    uint64_t offset = 0;
    for (auto _ : state) {
        insert_text(c, Position{p, 1 + offset++ % 30}, "x", CharFormat{});
        relayout_document(c, 1.0f, cache, layout);
        benchmark::DoNotOptimize(layout);
    }
    // Lines hold their page counted from 0, hence the added 1.
    state.counters["page"] = static_cast<double>(layout.lines[layout.para_first_line[p]].page + 1);
    label(state, "target <= 2 ms");
}
void BM_RelayoutKeystrokeMiddle(benchmark::State& state) { relayout_after_keystroke(state, 0.4); }
void BM_RelayoutKeystrokeStart(benchmark::State& state) { relayout_after_keystroke(state, 0.0); }
BENCHMARK(BM_RelayoutKeystrokeMiddle)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutKeystrokeStart)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CountAfterEdit(benchmark::State& state) {
    DocContent c = document(static_cast<int>(state.range(0)));
    CountCache cache;
    // Fills the cache before timing, so the loop measures the update after an edit and not the
    // first count.
    update_counts(c, cache);
    const size_t p = c.size() / 2;
    for (auto _ : state) {
        // The space makes the x a word of its own, so each edit changes the number of words as
        // well as of characters.
        insert_text(c, Position{p, 0}, "x ", CharFormat{});
        benchmark::DoNotOptimize(update_counts(c, cache));
    }
    label(state, "target <= 0.5 ms");
}
BENCHMARK(BM_CountAfterEdit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state) {
    const DocContent& c = document(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = save_docx(c);
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    label(state, "target <= 200 ms at {} pages");
}
BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The main part's Deflate alone, on one thread (range 1 = 0) and on the parallel road (1).
void BM_DeflateDocumentXml(benchmark::State& state) {
    const std::string& bytes = saved(static_cast<int>(state.range(0)));
    // The reader is given a view, not a copy. The bytes belong to the static map in saved(), so
    // they outlast it.
    auto zip = ZipReader::open(std::string_view(bytes));
    const std::string xml = *zip->read(*zip->find("word/document.xml"));
    const bool parallel = state.range(1) != 0;
    size_t out = 0;
    for (auto _ : state) {
        if (parallel) {
            deflate::Options o;
            o.min_size = 0;
            out = deflate::parallel_level6(xml, o).bytes.size();
        } else {
            out = deflate::serial_level6(xml).size();
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["xml"] = static_cast<double>(xml.size());
    state.counters["deflated"] = static_cast<double>(out);
}
BENCHMARK(BM_DeflateDocumentXml)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

// An archive of one entry, written by the writer as a save writes it.
std::string archive_of(ZipWriter zip, const std::string& name, const std::string& bytes) {
    (void)zip.add(name, bytes);
    return zip.finish().value_or("");
}

double milliseconds_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// An entry written the way a save writes it, beside the one-thread road: the main part on one
// allowed CPU (as under taskset -c 0 or a container's quota), and pictures (range 0: 1) that
// zlib stores, known by name (range 1: 0) or by their first block (1).
void deflate_beside_one_thread(benchmark::State& state, const std::string& name, const std::string& bytes,
                               unsigned cpus, const char* what) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof(saved), &saved);
    if (cpus == 1) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
    }
    std::string written;
    for (auto _ : state) {
        written = archive_of(ZipWriter(), name, bytes);
        benchmark::DoNotOptimize(written);
    }
    // Taken in turns, the fastest of each: other work on the machine slows one or the other.
    double one_thread = 1e300, ours = 1e300;
    for (int i = 0; i < 7; ++i) {
        one_thread = std::min(one_thread, milliseconds_of([&] { benchmark::DoNotOptimize(archive_of(ZipWriter(SIZE_MAX), name, bytes)); }));
        ours = std::min(ours, milliseconds_of([&] { benchmark::DoNotOptimize(archive_of(ZipWriter(), name, bytes)); }));
    }
    sched_setaffinity(0, sizeof(saved), &saved);
    const bool same = written == archive_of(ZipWriter(SIZE_MAX), name, bytes);
    state.SetLabel(fmt::format("{}: {:.1f} ms, one-thread road {:.1f} ms ({:+.0f} %), target: never slower; {}", what,
                               ours, one_thread, (ours / one_thread - 1.0) * 100.0,
                               same ? "same bytes" : "DIFFERENT BYTES"));
}

void BM_DeflateOneCpu(benchmark::State& state) {
    const std::string& bytes = saved(10000);
    auto zip = ZipReader::open(std::string_view(bytes));
    const std::string xml = *zip->read(*zip->find("word/document.xml"));
    deflate_beside_one_thread(state, "word/document.xml", xml, 1, "document.xml on one CPU");
}
BENCHMARK(BM_DeflateOneCpu)->Unit(benchmark::kMillisecond);

void BM_DeflatePicture(benchmark::State& state) {
    std::mt19937 rng(5);
    std::string noise(4 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const bool by_name = state.range(0) == 0;
    deflate_beside_one_thread(state, by_name ? "word/media/image1.jpeg" : "word/media/image1.tif", noise, 0,
                              by_name ? "4 MB picture known by name" : "4 MB picture known by its first block");
}
BENCHMARK(BM_DeflatePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using bench::resident_mb;

struct KeptMemory {
    double read_mb = 0;       // resident memory over the figure before, with the document read
    double laid_out_mb = 0;   // and then laid out
    uint64_t pages = 0;
};

KeptMemory open_and_lay_out(const std::string& bytes, double before) {
    KeptMemory kept;
    auto opened = open_docx(bytes);
    malloc_trim(0);
    kept.read_mb = resident_mb() - before;
    GalleyCache cache;
    DocLayout layout;
    relayout_document(opened->content, 1.0f, cache, layout);
    benchmark::DoNotOptimize(layout);
    malloc_trim(0);
    kept.laid_out_mb = resident_mb() - before;
    kept.pages = layout.page_count;
    return kept;
}

// The document opened from its bytes and laid out, as a tab holds it: the memory it keeps
// (resident after, less resident before) and the process's peak.
void BM_PeakMemory(benchmark::State& state) {
    fonts();
    const std::string bytes = *save_docx(bench::long_document(static_cast<int>(state.range(0))));
    malloc_trim(0);
    const double before = resident_mb();
    double kept = 0;
    for (auto _ : state) kept = open_and_lay_out(bytes, before).laid_out_mb;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["kept_MB"] = kept;
    state.counters["peak_MB"] = peak;
    state.SetLabel(fmt::format("document and layout keep {:.0f} MB (process peak {:.0f} MB), target <= 300 MB at {} pages",
                               kept, peak, pages_of(10000)));
}
BENCHMARK(BM_PeakMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A file of empty paragraphs only: what each one costs read, and then laid out, in the process's
// resident memory (run it alone, like the peak).
void BM_EmptyParagraphs(benchmark::State& state) {
    fonts();
    const auto count = static_cast<size_t>(state.range(0));
    std::string bytes;
    {
        DocContent c = new_document();
        c.paragraphs.clear();
        for (size_t i = 0; i < count; ++i) {
            auto p = std::make_shared<Paragraph>();
            p->para_id = next_generation();
            c.paragraphs.push_back(std::move(p));
        }
        bytes = *save_docx(c);
    }
    malloc_trim(0);
    const double before = resident_mb();
    KeptMemory kept;
    for (auto _ : state) kept = open_and_lay_out(bytes, before);
    const double read = kept.read_mb, laid_out = kept.laid_out_mb;
    const uint64_t pages = kept.pages;
    const double per = 1024.0 * 1024.0 / static_cast<double>(count);
    state.counters["read_B"] = read * per;
    state.counters["laid_out_B"] = laid_out * per;
    state.SetLabel(fmt::format("{} empty paragraphs ({} pages): read {:.0f} MB ({:.0f} B each), laid out {:.0f} MB "
                               "({:.0f} B each, {:.0f} B for the layout)",
                               count, pages, read, read * per, laid_out, laid_out * per, (laid_out - read) * per));
}
BENCHMARK(BM_EmptyParagraphs)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
