// Saving a generated document of up to 500 pages: formatted runs, bullet and numbered lists,
// tables, comments and pictures. Writing should grow linearly with the document.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/utf8.h"
#include "doc/document.h"
#include "docx/save_docx.h"
#include "docx/write_document.h"

namespace {

using namespace quorvel;

// Builds a document with mixed formatting and times two stages of writing it: the whole package
// through save_docx, and the main part's XML alone. The content is made before the timed loop and
// is const, so each iteration writes the same input. Paragraphs refer to the shared picture, the
// comment and the font by number, so these are added to the content before the paragraphs that use
// them.
constexpr int kParagraphsPerPage = 24;

ParagraphRef paragraph(const std::string& text) {
    auto p = std::make_shared<Paragraph>();
    p->chars = utf8_to_code_points(text);
    p->formats.assign(p->chars.size(), CharFormat{});
    p->para_id = next_generation();
    return p;
}

DocContent make_document(int pages) {
    DocContent c = new_document();
    c.paragraphs.clear();
    const uint8_t arial = intern_font(c, "Arial");
    auto picture = std::make_shared<EmbeddedObject>();
    // The picture's data is 20,000 filler bytes, so the benchmark needs no image file. There is
    // one object, and each picture paragraph points to it.
    picture->picture = PictureData{"png", std::make_shared<const std::string>(std::string(20000, 'p'))};
    picture->cx = 1905000;
    picture->cy = 952500;
    c.objects.push_back(picture);
    c.comments[0] = Comment{"Reviewer", "RV", "2024-01-01T00:00:00Z", "A remark & a second line\nhere"};

    const int count = pages * kParagraphsPerPage;
    uint32_t table_id = 1;
    for (int i = 0; i < count; ++i) {
        auto p = paragraph("The quick brown fox jumps over the lazy dog & keeps running\tthrough the field " +
                           std::to_string(i) + ". Another sentence follows to fill the line with text.");
        // The ranges are fixed offsets into the sentence: 4 to 8 is "quick", 10 to 14 "brown", 20
        // to 29 "jumps over". The text is longer than 40 characters whatever the number in it, so
        // they need no bounds check, but a change to its opening words moves what they cover.
        for (size_t k = 4; k < 9; ++k) p->formats[k].bold = true;
        for (size_t k = 10; k < 15; ++k) {
            p->formats[k].italic = true;
            p->formats[k].color = Rgb{0x2F, 0x54, 0x96};
        }
        for (size_t k = 20; k < 30; ++k) p->formats[k].font = arial;
        // Each seventh paragraph carries the comment stored under key 0, on characters 30 to 39.
        if (i % 7 == 0)
            for (size_t k = 30; k < 40; ++k) p->formats[k].comment = 0;
        if (i % 10 == 3) p->format.list_kind = ListKind::Bullet;
        if (i % 10 == 4 || i % 10 == 5) p->format.list_kind = ListKind::Numbered;
        if (i % 50 == 0) p->format.style = StyleKind::Heading1;
        c.paragraphs.push_back(p);
        if (i % 200 == 100) {
            // A picture stands in a paragraph without text, and its inline_object is the index
            // into objects. One follows paragraphs 100, 300, 500 and so on.
            auto holder = std::make_shared<Paragraph>();
            holder->inline_object = 0;
            holder->para_id = next_generation();
            c.paragraphs.push_back(holder);
        }
        if (i % 1000 == 500) {
            for (uint16_t r = 0; r < 4; ++r)
                for (uint16_t col = 0; col < 3; ++col) {
                    auto cell = paragraph("cell " + std::to_string(r) + "," + std::to_string(col));
                    cell->table_cell = TableCell{table_id, r, col, 1, VerticalMerge::None};
                    c.paragraphs.push_back(cell);
                }
            c.tables[table_id] = TableInfo{{3000, 3000, 3000}, true};
            // Moves on only after the cells and the table's entry have used the same id.
            ++table_id;
        }
    }
    return c;
}

void BM_SaveDocx(benchmark::State& state) {
    const DocContent content = make_document(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        auto saved = save_docx(content);
        if (!saved) {
            state.SkipWithError("save failed");
            break;
        }
        bytes = saved->size();
        benchmark::DoNotOptimize(saved);
    }
    // Counts picture paragraphs and table cells too: 50 pages give 1,200 of text, 6 pictures and
    // 12 cells, 1,218 in all. The linear fit below goes by pages.
    state.counters["paragraphs"] = static_cast<double>(content.size());
    state.counters["package_bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_SaveDocx)->Arg(50)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The main part's text alone, without compression.
void BM_WriteDocumentXml(benchmark::State& state) {
    const DocContent content = make_document(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        DocumentXml xml = write_document_xml(content);
        bytes = xml.xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_WriteDocumentXml)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
