/*
 * Checks full layouts of small hand-built documents against known results: list numbers, page
 * geometry, page breaks, tables, pictures and the reuse of galleys. Most tests build a document,
 * set formats on it directly, lay it out and find a paragraph's lines through para_first_line.
 * Carets and clicks are then computed from the finished layout, with a PageGeometry placing the
 * pages on the screen. Document lengths are twentieths of a point, so a test divides by 20 and
 * multiplies by kPointScale to get layout units. Layouts made through the fixture share one cache
 * within a test, so a second one can reuse the first one's galleys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "doc/editing.h"
#include "doc/doc_helpers.h"
#include "gui/font_registry.h"
#include "gui/shaping.h"
#include "layout/hit_test.h"
#include "layout/layout.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// GoogleTest makes a new fixture object for each test, so the cache starts empty every time, while
// the fonts are registered once for the suite.
class LayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
    DocLayout lay(const DocContent& c, float zoom = 1.0f) { return layout_document(c, zoom, cache); }
    GalleyCache cache;
};

DocContent list_doc(std::initializer_list<std::pair<ListKind, uint8_t>> items) {
    DocContent c = new_document();
    c.paragraphs.clear();
    for (auto [kind, level] : items) {
        auto p = make_para("item");
        p->format.list_kind = kind;
        p->format.list_level = level;
        c.paragraphs.push_back(p);
    }
    return c;
}

// Every word is five characters and a space, so 60 words make 360 characters, and the text ends in
// a space at which a line can break.
std::string long_text(size_t words) {
    std::string s;
    for (size_t i = 0; i < words; ++i) s += "word" + std::to_string(i % 10) + " ";
    return s;
}

}  // namespace

TEST(Numbering, LettersAndRomans) {
    // The letters have no zero, so 26 is z and 27 goes on to aa. Two letters end at 26 x 26 + 26 =
    // 702, zz, and 703 needs a third. The values sit on both sides of these steps.
    struct Case { uint32_t n; const char* letters; } letters[] = {{1, "a"}, {26, "z"}, {27, "aa"}, {28, "ab"}, {702, "zz"}, {703, "aaa"}};
    for (auto c : letters) EXPECT_EQ(bijective_letters(c.n), c.letters) << c.n;
    struct R { uint32_t n; const char* roman; } romans[] = {{1, "i"}, {4, "iv"}, {9, "ix"}, {14, "xiv"}, {1994, "mcmxciv"}, {3000, "mmm"}};
    for (auto c : romans) EXPECT_EQ(roman_numeral(c.n), c.roman) << c.n;
}

TEST(Numbering, CountsResetsAndNesting) {
    using K = ListKind;
    // A bullet between numbered items does not stop the count, so the fourth item is "3.", but a
    // plain paragraph does, and the next is "1.". Deeper levels go from numbers to letters to
    // romans and back to numbers at level 3. Returning to level 0 gives "2." and resets the level
    // below, which starts at "a." again. Bullets repeat their first sign at level 3 in the same
    // way.
    DocContent c = list_doc({{K::Numbered, 0}, {K::Numbered, 0}, {K::Bullet, 0}, {K::Numbered, 0}, {K::None, 0},
                             {K::Numbered, 0}, {K::Numbered, 1}, {K::Numbered, 2}, {K::Numbered, 3}, {K::Numbered, 0},
                             {K::Numbered, 1}, {K::Bullet, 1}, {K::Bullet, 2}, {K::Bullet, 3}});
    const std::vector<std::string> expect = {"1.", "2.", "\xE2\x80\xA2", "3.", "", "1.", "a.", "i.", "1.", "2.", "a.",
                                             "\xE2\x97\xA6", "\xE2\x96\xAA", "\xE2\x80\xA2"};
    EXPECT_EQ(list_marker_texts(c), expect);
}

TEST_F(LayoutTest, A4TextAreaAtZoomOne) {
    // A4 is 11906 by 16838 twentieths of a point. Less 1440 on each side, the width is 9026 / 20 =
    // 451.3 pt, and at 96 units to 72 pt that makes 601.73.
    const PageFrame f = page_frame(PageSetup{}, 1.0f);
    EXPECT_NEAR(f.text_width, 601.73f, 0.01f);
    EXPECT_NEAR(f.text_height, 930.53f, 0.01f);
    EXPECT_NEAR(f.left_x, 96.0f, 0.001f);
}

TEST_F(LayoutTest, MarginsLargerThanPageKeepMinimumTextArea) {
    // Two such margins add up to 8000000000, more than 32 bits hold, so the sum must not wrap
    // round into a plausible width. The text area falls back to 72 pt each way, even though the
    // page itself is just 50 pt wide.
    PageSetup s{1000, 1000, 4000000000u, 4000000000u, 4000000000u, 4000000000u};
    const PageFrame f = page_frame(s, 1.0f);
    EXPECT_NEAR(f.text_width, 1440 / 20.0f * kPointScale, 0.01f);
    EXPECT_NEAR(f.text_height, 1440 / 20.0f * kPointScale, 0.01f);
}

TEST_F(LayoutTest, EmptyDocumentIsOneLineOnOnePage) {
    DocContent c = new_document();
    DocLayout l = lay(c);
    ASSERT_EQ(l.lines.size(), 1u);
    // One paragraph gives two entries: its first line and the closing count of lines. That last
    // entry lets the lines of paragraph p be read as the range from entry p to entry p + 1.
    EXPECT_EQ(l.para_first_line, (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(l.page_count, 1u);
    EXPECT_EQ(l.lines[0].page, 0u);
    EXPECT_GT(l.lines[0].bottom, l.lines[0].top);
    EXPECT_EQ(l.revision, c.revision);
}

TEST_F(LayoutTest, CacheReusesUnchangedParagraphsAndDropsStale) {
    DocContent c = doc_with({"first paragraph", "second paragraph", "third"});
    DocLayout a = lay(c);
    insert_text(c, {1, 0}, "x", CharFormat{});
    DocLayout b = lay(c);
    // Both layouts are still alive here, so their galleys have distinct addresses and equal
    // pointers mean the galley was reused.
    EXPECT_EQ(a.galleys[0].get(), b.galleys[0].get());
    EXPECT_NE(a.galleys[1].get(), b.galleys[1].get());
    EXPECT_EQ(a.galleys[2].get(), b.galleys[2].get());
    // Three and not four: the entry for the old text of the second paragraph has been dropped.
    EXPECT_EQ(cache.entries.size(), 3u);
    // Another zoom shapes everything again and keeps only the new entries.
    DocLayout z = lay(c, 2.0f);
    EXPECT_NE(z.galleys[0].get(), b.galleys[0].get());
    EXPECT_EQ(cache.entries.size(), 3u);
}

TEST_F(LayoutTest, PageBreakAtTopOfPageStartsNoEmptyPage) {
    DocContent c = doc_with({"a", "b"});
    c.paragraphs[0]->format.page_break_before = true;
    // The first paragraph already stands at the top of a page, so its break adds nothing. With a
    // break on the second one as well, the total is two pages, not three.
    EXPECT_EQ(lay(c).page_count, 1u);
    c.paragraphs[1]->format.page_break_before = true;
    DocLayout l = lay(c);
    EXPECT_EQ(l.page_count, 2u);
    EXPECT_EQ(l.lines[1].page, 1u);
    EXPECT_NEAR(l.lines[1].top, page_frame(c.page_setup, 1).top_y, 0.5f);
}

TEST_F(LayoutTest, LongParagraphContinuesOnNextPageAndSpaceBeforeSkippedAtTop) {
    DocContent c = doc_with({long_text(3000), "after"});
    // The space is 100 pt. Should this paragraph be the first on a page, the space is left out and
    // its line still begins at top_y, which the loop checks for every line that starts a page.
    c.paragraphs[1]->format.space_before = 2000;
    DocLayout l = lay(c);
    EXPECT_GT(l.page_count, 1u);
    const PageFrame f = page_frame(c.page_setup, 1.0f);
    for (size_t i = 1; i < l.lines.size(); ++i) {
        EXPECT_GE(l.lines[i].page, l.lines[i - 1].page);
        if (l.lines[i].page != l.lines[i - 1].page) {
            EXPECT_NEAR(l.lines[i].top, f.top_y, 0.5f);
        }
        EXPECT_LE(l.lines[i].bottom, f.top_y + f.text_height + 0.5f);
    }
}

TEST_F(LayoutTest, RowTallerThanPageStaysAndNextRowMoves) {
    DocContent c = doc_with({"B", "small"});
    for (auto& f : c.paragraphs[0]->formats) f.size = 3000;  // 1500 pt: taller than the page
    DocLayout l = lay(c);
    // A row that fits on no page has to stay where it is, since moving it on would never find
    // room. The next paragraph then goes to page 1.
    EXPECT_EQ(l.lines[0].page, 0u);
    EXPECT_EQ(l.lines.back().page, 1u);
}

TEST_F(LayoutTest, TableRowsMoveWholeAndCellsStack) {
    DocContent c = new_document();
    c.paragraphs.clear();
    c.paragraphs.push_back(make_para(long_text(2400)));  // fills most of the first page
    for (uint16_t row = 0; row < 3; ++row) {
        c.paragraphs.push_back(make_cell_para("a", 7, row, 0));
        c.paragraphs.push_back(make_cell_para("b1", 7, row, 1));
        c.paragraphs.push_back(make_cell_para("b2", 7, row, 1));
    }
    c.tables[7] = TableInfo{{3000, 3000}, true};
    DocLayout l = lay(c);
    // Cells of a row share one page and one box top; two paragraphs in a cell stack.
    const size_t cell_start = 1;
    for (uint16_t row = 0; row < 3; ++row) {
        // Each row has three paragraphs, one in the first cell and two in the second, so row 1
        // starts at paragraph 4 and row 2 at 7.
        const size_t p = cell_start + row * 3u;
        const LineBox& a = l.lines[l.para_first_line[p]];
        const LineBox& b1 = l.lines[l.para_first_line[p + 1]];
        const LineBox& b2 = l.lines[l.para_first_line[p + 2]];
        EXPECT_EQ(a.page, b1.page);
        EXPECT_EQ(a.page, b2.page);
        // Asserted because the checks below dereference both rectangles.
        ASSERT_TRUE(a.cell_rect && b1.cell_rect);
        EXPECT_FLOAT_EQ(a.cell_rect->y0, b1.cell_rect->y0);
        EXPECT_GT(b2.top, b1.bottom);
        EXPECT_NEAR(b1.cell_rect->x0 - a.cell_rect->x0, 3000 / 20.0f * kPointScale, 0.01f);
    }
    // One CellBox per cell per row (two cells per row), not per paragraph.
    EXPECT_EQ(l.cells.size(), 6u);
}

TEST_F(LayoutTest, ColumnBeyondGridAndTableWithoutInfo) {
    DocContent c = new_document();
    // No entry is added to c.tables, so the layout has to make up a grid: one column as wide as
    // the text. Column 5 lies beyond it and gets a narrow box of 144 twentieths of a point, 7.2
    // pt, right after the grid.
    c.paragraphs = {make_cell_para("x", 1, 0, 0), make_cell_para("y", 1, 0, 5)};
    DocLayout l = lay(c);
    const PageFrame f = page_frame(c.page_setup, 1.0f);
    ASSERT_EQ(l.cells.size(), 2u);
    EXPECT_NEAR(l.cells[0].x1 - l.cells[0].x0, f.text_width, 0.01f);  // one column, text width
    EXPECT_NEAR(l.cells[1].x0, f.left_x + f.text_width, 0.01f);       // starts after the grid
    EXPECT_NEAR(l.cells[1].x1 - l.cells[1].x0, 144 / 20.0f * kPointScale, 0.01f);
    EXPECT_TRUE(l.cells[0].borders_on);
}

TEST_F(LayoutTest, InlinePictureShrinksToWrapWidthAndFloatingFrames) {
    DocContent c = new_document();
    auto pic = std::make_shared<EmbeddedObject>();
    // Sizes are 914400 to the inch. Ten inches are 960 units, wider than the 601.73 of the text,
    // so the picture shrinks to that width and its height follows to half of it, about 300.9; the
    // line grows to the same height.
    pic->cx = 10ull * 914400;  // 10 inches
    pic->cy = 5ull * 914400;
    c.objects.push_back(pic);
    auto floating = std::make_shared<EmbeddedObject>();
    floating->cx = 914400;
    floating->cy = 914400;
    floating->h_align = 'r';
    floating->h_relative = 1;
    floating->v_align = 'b';
    floating->v_relative = 2;
    c.objects.push_back(floating);
    c.paragraphs = {make_object_para(0), make_para("anchor")};
    c.paragraphs[1]->anchored = {1, 9};  // 9 is past the list and skipped
    DocLayout l = lay(c);
    const PageFrame f = page_frame(c.page_setup, 1.0f);
    ASSERT_EQ(l.pictures.size(), 2u);
    const PictureBox& in = l.pictures[0];
    EXPECT_FALSE(in.floating);
    EXPECT_NEAR(in.max_x - in.min_x, f.text_width, 0.01f);
    EXPECT_NEAR(in.max_y - in.min_y, f.text_width / 2, 0.01f);
    EXPECT_NEAR(l.lines[0].bottom - l.lines[0].top, f.text_width / 2, 1.0f);
    const PictureBox& fl = l.pictures[1];
    EXPECT_TRUE(fl.floating);
    // The right edge meets the right edge of the text.
    EXPECT_NEAR(fl.max_x, f.left_x + f.text_width, 0.01f);
    // With v_relative 2 the top of the picture lies at the top of the anchor paragraph's first
    // line, although v_align is 'b'.
    EXPECT_NEAR(fl.min_y, l.lines[1].top, 0.01f);
}

TEST_F(LayoutTest, HitTestsAndCaret) {
    DocContent c = doc_with({long_text(60), "", "short"});
    c.paragraphs[1]->format.alignment = Alignment::Center;
    DocLayout l = lay(c);
    ASSERT_GT(l.para_first_line[1], 1u);  // the first paragraph wraps
    // End of a wrapped line sits before its break character; Home/End.
    const LineBox& first = l.lines[0];
    auto [start, end] = line_range_at(l, 0, 0);
    EXPECT_EQ(start, (Position{0, 0}));
    EXPECT_EQ(end.offset, first.char_count - 1);
    // The last line ends at the paragraph's end.
    const size_t last_line = l.para_first_line[1] - 1;
    EXPECT_EQ(line_end(l, last_line), c.para(0).chars.size());

    // An empty centred paragraph puts the caret mid-column; its height is the line's.
    const CaretRect empty = caret_rect(l, 1, 0);
    const PageFrame f = page_frame(c.page_setup, 1.0f);
    // With no glyph to measure, the caret's place comes from the alignment alone: 96 plus half of
    // 601.73, about 396.9.
    EXPECT_NEAR(empty.x0, f.left_x + f.text_width / 2, 1.0f);
    const LineBox& el = l.lines[l.para_first_line[1]];
    EXPECT_FLOAT_EQ(empty.y0, el.top);
    EXPECT_FLOAT_EQ(empty.y1, el.bottom);

    PageGeometry g{0, 0, 1000, 1000, l.page_count, 100.0f, l.page_height};
    const LineBox& s = l.lines[l.para_first_line[2]];
    const Galley& sg = *l.galleys[2];
    const float y = g.page_top(0) + (s.top + s.bottom) / 2;
    // Left and right halves of the second glyph.
    const Glyph& g1 = sg.glyphs[1];
    EXPECT_EQ(hit_test_point(g, l, g.page_left + s.x + g1.x + 1, y), (Position{2, 1}));
    EXPECT_EQ(hit_test_point(g, l, g.page_left + s.x + g1.x + g1.advance - 1, y), (Position{2, 2}));
    // Far right: the paragraph's end; above the first page and NaN: page 0.
    EXPECT_EQ(hit_test_point(g, l, 5000, y), (Position{2, 5}));
    EXPECT_EQ(hit_test_point(g, l, g.page_left + f.left_x, -1e9f), (Position{0, 0}));
    // NaN compares false with everything, so a search by comparison finds no page for it and must
    // still come out on a valid one.
    EXPECT_EQ(hit_test_point(g, l, g.page_left + f.left_x, std::nanf("")).paragraph, 0u);
}

// A long document keeps only the rows of its galleys; carets and hits measure the glyphs made
// again, and agree with a short document that lays out the same first paragraphs.
TEST_F(LayoutTest, ALongDocumentsCaretsAndHitsAreThoseOfAShortOne) {
    DocContent long_doc = new_document();
    long_doc.paragraphs.clear();
    // 600 paragraphs of 12 to 41 words are enough for galleys to be stored without glyphs, which
    // the assertion below confirms.
    for (int i = 0; i < 600; ++i) long_doc.paragraphs.push_back(make_para(long_text(12 + i % 30)));
    long_doc.paragraphs[3]->formats[5].size = 40;  // a taller glyph inside a row
    DocContent short_doc = new_document();
    // Takes the same paragraph objects, the one with the taller glyph included, so text and
    // formats cannot differ between the two documents.
    short_doc.paragraphs.assign(long_doc.paragraphs.begin(), long_doc.paragraphs.begin() + 8);
    GalleyCache other;
    const DocLayout a = lay(long_doc);
    const DocLayout b = layout_document(short_doc, 1.0f, other);
    ASSERT_TRUE(a.galleys[0]->glyphs.empty()) << "off-screen galleys keep no glyphs";
    ASSERT_FALSE(b.galleys[0]->glyphs.empty());
    for (uint64_t p = 0; p < 8; ++p) {
        // Goes up to and including the paragraph's size, since the caret can stand after the last
        // character.
        for (uint64_t o = 0; o <= long_doc.para(p).size(); ++o) {
            const CaretRect x = caret_rect(a, p, o), y = caret_rect(b, p, o);
            // Compares the floats exactly: glyphs made again must land where the kept ones are,
            // not merely near them.
            EXPECT_EQ(std::tie(x.page, x.x0, x.y0, x.x1, x.y1), std::tie(y.page, y.x0, y.y0, y.x1, y.y1))
                << p << ":" << o;
        }
        // The eight paragraphs open both documents, so their lines have the same indices in each.
        // The points run to 700, past the 601.73 of the text, to include clicks beyond a line's
        // end.
        for (size_t i = a.para_first_line[p]; i < a.para_first_line[p + 1]; ++i)
            for (float x = 0; x < 700; x += 7.5f) EXPECT_EQ(hit_test_line(a, i, x), hit_test_line(b, i, x));
    }
}

// Empty paragraphs of one look are shaped once: each still has a galley of its own, equal to
// the one that paragraph makes alone, and in a long document they share one request.
TEST_F(LayoutTest, EmptyParagraphsEqualThoseShapedAlone) {
    // Look 0 is plain, 1 has a larger paragraph mark, 2 is centred and 3 has wider line spacing.
    // Neighbouring looks differ in one property each, so mixing up two of them shows in the rows
    // or the styles.
    auto empty_para = [](int look) {
        auto p = make_para("");
        if (look == 1) p->mark_format.size = 40;
        if (look == 2) p->format.alignment = Alignment::Center;
        if (look == 3) p->format.line_spacing = 480;
        return p;
    };
    // Either side of the length at which galleys lose their glyphs. In 12 paragraphs each look
    // still occurs twice, so sharing can be seen there too.
    for (const int count : {12, 600}) {
        SCOPED_TRACE(count);
        DocContent c = new_document();
        c.paragraphs.clear();
        for (int i = 0; i < count; ++i)
            c.paragraphs.push_back(i % 3 == 0 ? make_para(long_text(10)) : empty_para((i / 3) % 4));
        GalleyCache fresh;
        const DocLayout l = layout_document(c, 1.0f, fresh);
        // For each look, holds the galley of that paragraph laid out alone and the request of the
        // first such paragraph in the big document.
        std::vector<std::pair<GalleyRef, std::shared_ptr<const ShapeRequest>>> alone(4);
        std::set<const Galley*> seen;
        for (int i = 0; i < count; ++i) {
            if (i % 3 == 0) continue;
            // i / 3 goes up by one with each group of three, so paragraphs 1 and 2 have look 0, 4
            // and 5 look 1, and 13 and 14 look 0 again.
            const int look = (i / 3) % 4;
            const Galley& got = *l.galleys[i];
            EXPECT_TRUE(seen.insert(&got).second) << "paragraph " << i << " shares its galley";
            if (!alone[look].first) {
                DocContent one = new_document();
                one.paragraphs = {empty_para(look)};
                GalleyCache other;
                alone[look].first = layout_document(one, 1.0f, other).galleys[0];
                alone[look].second = got.source;
            }
            const Galley& want = *alone[look].first;
            ASSERT_EQ(got.rows.size(), want.rows.size()) << i;
            for (size_t r = 0; r < want.rows.size(); ++r) {
                EXPECT_EQ(std::tie(got.rows[r].top, got.rows[r].bottom, got.rows[r].left, got.rows[r].width,
                                   got.rows[r].baseline, got.rows[r].glyph_count),
                          std::tie(want.rows[r].top, want.rows[r].bottom, want.rows[r].left, want.rows[r].width,
                                   want.rows[r].baseline, want.rows[r].glyph_count))
                    << "paragraph " << i << " row " << r;
            }
            EXPECT_EQ(got.styles, want.styles) << i;
            EXPECT_EQ(std::tie(got.wrap_width, got.min_x, got.max_x), std::tie(want.wrap_width, want.min_x, want.max_x)) << i;
            EXPECT_EQ(got.source != nullptr, count >= 500) << i;
            // Compares addresses. In the long document paragraphs of one look must point to the
            // same request; in the short one both sides are null.
            EXPECT_EQ(got.source, alone[look].second) << "paragraph " << i << " keeps a request of its own";
        }
        // Guards the test itself: if the looks gave equal heights, a galley taken from the wrong
        // look could pass unnoticed.
        EXPECT_GT(alone[1].first->height(), alone[0].first->height()) << "the looks differ";
        EXPECT_GT(alone[3].first->height(), alone[0].first->height());
    }
}

TEST_F(LayoutTest, ClickInCellBeatsNearerBodyLine) {
    DocContent c = new_document();
    c.paragraphs = {make_para("body"), make_cell_para("cell", 3, 0, 0), make_cell_para("other", 3, 0, 1)};
    c.tables[3] = TableInfo{{2000, 2000}, true};
    DocLayout l = lay(c);
    PageGeometry g{0, 0, 1000, 1000, l.page_count, 0.0f, l.page_height};
    const LineBox& cell = l.lines[l.para_first_line[1]];
    // A point inside the cell's rectangle but near its top edge lands in the cell.
    const float y = g.page_top(0) + cell.cell_rect->y0 + 0.5f;
    EXPECT_EQ(hit_test_point(g, l, cell.cell_rect->x0 + 2, y).paragraph, 1u);
    const LineBox& other = l.lines[l.para_first_line[2]];
    EXPECT_EQ(hit_test_point(g, l, other.cell_rect->x0 + 2, y).paragraph, 2u);
}

TEST_F(LayoutTest, ClickBetweenPagesGoesToUpperPage) {
    DocContent c = doc_with({"a", "b"});
    c.paragraphs[1]->format.page_break_before = true;
    DocLayout l = lay(c);
    PageGeometry g{0, 0, 1000, 5000, l.page_count, 0.0f, l.page_height};
    // Ten units above the second page lies the gap between the pages, which belongs to the page
    // above it. A point far below the last page goes to that last page.
    const float gap_y = g.page_top(1) - 10.0f;
    EXPECT_EQ(hit_test_point(g, l, 100, gap_y).paragraph, 0u);
    EXPECT_EQ(hit_test_point(g, l, 100, 1e9f).paragraph, 1u);
}
