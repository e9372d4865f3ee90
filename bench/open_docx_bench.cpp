// Opening a generated .docx of up to 500 pages: text, bullet and numbered lists, a few tables.
// Reading should grow linearly with the document.
#include <benchmark/benchmark.h>

#include <string>

#include "docx/open_docx.h"
#include "platform/zip_archive.h"

namespace {

using namespace quorvel;

// Builds a .docx package in memory from strings of XML and times open_docx on it at three sizes.
// Runs go into paragraphs and table cells, these into the main part, and relationships tie that
// part to the styles and the numbering. The ids must agree across the parts: the heading style and
// list numbers that paragraph() writes are defined in make_package().
constexpr int kParagraphsPerPage = 24;

std::string rels(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

std::string rel(const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
           "\" Target=\"" + target + "\"/>";
}

// The text goes into the XML as it stands, so callers must pass it escaped, as paragraph() does
// with its ampersand. The preserve attribute keeps the space at the end of the text, which
// separates one run from the next.
std::string run(const std::string& text, bool bold) {
    return std::string("<w:r>") + (bold ? "<w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

std::string paragraph(int n) {
    const std::string words = "The quick brown fox jumps over the lazy dog &amp; keeps running through the field " +
                              std::to_string(n) + ". ";
    std::string ppr;
    // The three cases cannot meet, since a multiple of 50 never ends in 3 or 4. Paragraph 13 is a
    // bullet in list 1, 14 a numbered item one level down in list 2, and 50 a heading.
    if (n % 10 == 3) ppr = "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
    if (n % 10 == 4) ppr = "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>";
    if (n % 50 == 0) ppr = "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    // Three runs in each paragraph, the middle one bold when n is a multiple of 3, so that some
    // paragraphs change format midway.
    return "<w:p>" + ppr + run(words, false) + run(words, n % 3 == 0) + run(words, false) + "</w:p>";
}

std::string table(int n) {
    std::string t = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
                    "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    for (int r = 0; r < 4; ++r) {
        t += "<w:tr>";
        // Three cells to a row, to match the three grid columns declared above.
        for (int c = 0; c < 3; ++c)
            t += "<w:tc><w:p>" + run("cell " + std::to_string(n) + ":" + std::to_string(r) + "," + std::to_string(c), false) +
                 "</w:p></w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

std::string make_package(int pages) {
    std::string body;
    const int paragraphs = pages * kParagraphsPerPage;
    for (int i = 0; i < paragraphs; ++i) {
        body += paragraph(i);
        // Tables follow paragraphs 500, 1500 and so on: 50 pages make 1,200 paragraphs and one
        // table, 500 pages 12,000 paragraphs and twelve tables.
        if (i % 1000 == 500) body += table(i);
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    const std::string styles =
        "<w:styles><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style></w:styles>";
    // Paragraphs name a num, which points to an abstractNum. List 1 leads to the bullets, defined
    // at level 0, and list 2 to the decimal numbers, defined at level 1 only, which is why
    // paragraph() puts its numbered items on level 1.
    const std::string numbering =
        "<w:numbering><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
        "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/>"
        "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    ZipWriter zip;
    (void)zip.add("[Content_Types].xml", std::string("<Types/>"));
    (void)zip.add("_rels/.rels", rels(rel("rId1", "officeDocument", "word/document.xml")));
    (void)zip.add("word/document.xml", document);
    (void)zip.add("word/_rels/document.xml.rels",
                  rels(rel("rId1", "styles", "styles.xml") + rel("rId2", "numbering", "numbering.xml")));
    (void)zip.add("word/styles.xml", styles);
    (void)zip.add("word/numbering.xml", numbering);
    auto bytes = zip.finish();
    // A failed finish comes back as an empty string, so the caller sees no error at this point.
    return bytes ? *bytes : std::string();
}

void BM_OpenDocx(benchmark::State& state) {
    const std::string package = make_package(static_cast<int>(state.range(0)));
    size_t paragraphs = 0;
    for (auto _ : state) {
        auto opened = open_docx(package);
        // SkipWithError only marks the run as failed and does not leave the loop, hence the break.
        if (!opened) {
            state.SkipWithError("open failed");
            break;
        }
        paragraphs = opened->content.size();
        benchmark::DoNotOptimize(opened);
    }
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    // The size given to the linear fit is the number of pages, not of paragraphs.
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_OpenDocx)->Arg(50)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
