// Find over a long document, with and without case, as the find window runs it.
#include <benchmark/benchmark.h>

#include "core/utf8.h"
#include "doc/find.h"

using namespace quorvel;

namespace {

// Times a case-sensitive and a case-blind search through 2,000 copies of one sentence for a word
// the sentence lacks, so no match can end the search early. The document is built once, before the
// timed loop, and the benchmark's argument, 0 or 1, sets whether case must match.
Doc long_document() {
    DocContent c = new_document();
    c.paragraphs.clear();
    const CodePoints text = utf8_to_code_points(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore. ");
    for (int i = 0; i < 2000; ++i) {
        auto p = std::make_shared<Paragraph>();
        p->chars = text;
        p->formats.assign(text.size(), CharFormat{});
        c.paragraphs.push_back(std::move(p));
    }
    return make_doc(std::move(c));
}

void BM_FindNextWrapsWithoutMatch(benchmark::State& state) {
    Doc doc = long_document();
    const bool match_case = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(find_next(doc, "Straße", match_case, true));
}
BENCHMARK(BM_FindNextWrapsWithoutMatch)->Arg(0)->Arg(1);

}  // namespace
