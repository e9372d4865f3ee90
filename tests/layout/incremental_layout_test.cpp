// A layout brought up to date step by step equals one made from an empty cache, and the kept
// counts equal a full count, after every step of random edit sequences over several pages.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>
#include <thread>

#include "doc/doc_helpers.h"
#include "doc/editing.h"
#include "doc/tables.h"
#include "doc/text_counts.h"
#include "gui/font_registry.h"
#include "gui/shaping.h"
#include "layout/layout.h"
#include "layout/layout_ahead.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Compares floats by their stored bits, so a result one rounding step away counts as different and
// 0.0 differs from -0.0. The step-by-step layout has to repeat the full layout's arithmetic, not
// come near it.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// The pool mixes Latin words, a no-break space, an ideographic space, a tab and CJK characters so
// that line breaking meets different kinds of gaps. A space follows each word, so the text ends in
// one; a count of 0 gives an empty string.
std::string words(std::mt19937& rng, size_t count) {
    static const char* pool[] = {"alpha", "beta", "gamma",        "delta", "kata", "panjang", "x",
                                 "quorvel", "layout", "na\u00efve", "a\u00a0b", "\u6771\u4eac\u3000", "tab\t"};
    std::string s;
    for (size_t i = 0; i < count; ++i) s += std::string(pool[rng() % std::size(pool)]) + " ";
    return s;
}

// How big a generated document is: paragraphs of min_words + [0, more_words) words.
struct DocSize {
    // Counts the passes of the generating loop, not the final paragraphs: the table adds 4 x 3
    // cells, so the default 70 gives 82 and 600 gives 612.
    int paragraphs = 70;
    size_t min_words = 10;
    // Used as a modulus, so it must not be 0. With the defaults a paragraph has 10 to 99 words.
    size_t more_words = 90;
};

// Body text, lists, headings with space before, a table, an inline and a floating picture.
DocContent generated_document(std::mt19937& rng, const DocSize& size = {}) {
    DocContent c = new_document();
    c.paragraphs.clear();
    EmbeddedObject picture;
    picture.cx = 2000000;
    picture.cy = 1500000;
    // The order of the two objects matters: the picture paragraph names index 0 and the anchored
    // list names index 1.
    c.objects.push_back(std::make_shared<const EmbeddedObject>(picture));
    EmbeddedObject floating = picture;
    floating.v_align = 't';
    floating.h_align = 'r';
    c.objects.push_back(std::make_shared<const EmbeddedObject>(floating));
    for (int i = 0; i < size.paragraphs; ++i) {
        // The table goes in before body paragraph 20 and takes indices 20 to 31, so later body
        // paragraphs sit 12 places further on. Its cells hold 1, 5, 9 and 13 words from the first
        // row to the last, which gives the rows different amounts of text.
        if (i == 20) {
            for (uint16_t row = 0; row < 4; ++row)
                for (uint16_t col = 0; col < 3; ++col) {
                    ParagraphRef cell = make_cell_para(words(rng, 1 + row * 4), 7, row, col);
                    // In the middle column row 0 stands alone, row 1 starts a merge and rows 2 and
                    // 3 continue it, so one merged cell spans three rows from the beginning.
                    if (col == 1 && row >= 1) cell->table_cell->vertical_merge = row == 1 ? VerticalMerge::Restart : VerticalMerge::Continue;
                    c.paragraphs.push_back(std::move(cell));
                }
            // The key has to be the 7 given to make_cell_para above, since that is how the cells
            // find their column widths.
            c.tables[7] = TableInfo{{3000, 2500, 3500}, true};
        }
        if (i == 33) {
            c.paragraphs.push_back(make_object_para(0));
            continue;
        }
        auto p = make_para(words(rng, size.min_words + rng() % size.more_words));
        // Paragraphs 3, 14, 25 and so on are numbered and the one after each is a nested bullet.
        // Plain paragraphs lie between these pairs, so an edit that joins or reformats paragraphs
        // can change the numbers further down.
        if (i % 11 == 3) p->format.list_kind = ListKind::Numbered;
        if (i % 11 == 4) p->format.list_kind = ListKind::Bullet, p->format.list_level = 1;
        if (i % 9 == 0) p->format.space_before = 480;
        if (i == 40) p->anchored.push_back(1);
        c.paragraphs.push_back(std::move(p));
    }
    // The paragraph list was filled by hand, so the document gets a new revision here. The layout
    // copies this number, and the comparison checks it.
    c.revision = next_generation();
    return c;
}

// The offset may equal the paragraph's size, which is the place after its last character; an empty
// paragraph gives 0. The document needs at least one paragraph, or the modulus would be 0.
Position random_position(std::mt19937& rng, const DocContent& c) {
    const size_t p = rng() % c.size();
    return Position{p, rng() % (c.para(p).size() + 1)};
}

// Returns c.size() when no cell is left, which can happen after a deleted range takes the table
// with it. Callers must test the result against c.size() before using it as an index.
size_t random_table_paragraph(std::mt19937& rng, const DocContent& c) {
    std::vector<size_t> cells;
    for (size_t i = 0; i < c.size(); ++i)
        if (c.para(i).table_cell) cells.push_back(i);
    return cells.empty() ? c.size() : cells[rng() % cells.size()];
}

// One random edit of the kinds a person makes; history holds earlier states for undo. With
// `wide`, also edits of many paragraphs at once: a paste of many and a format over many.
std::string random_edit(std::mt19937& rng, DocContent& c, std::vector<DocContent>& history, bool wide = false) {
    // Saved before the edit, so the last entry is the state this step starts from. The undo case
    // relies on that and drops it again.
    history.push_back(clone_doc_content(c));
    // Without wide the draw is 0 to 10, so cases 11 and 12 cannot come up. Draws 9 and 10 have no
    // case of their own and fall to the undo at the end, which makes undo as frequent as typing.
    switch (rng() % (wide ? 13 : 11)) {
    case 0:
    case 1:
        // Three draws in four type a single character, which changes one paragraph a little; the
        // fourth inserts 30 words, which can add lines and move what follows.
        insert_text(c, random_position(rng, c), rng() % 4 ? "e" : words(rng, 30), CharFormat{});
        return "type";
    case 2: {
        const Position at = random_position(rng, c);
        // Inside a cell nothing is split. The step still runs, and then checks that laying out an
        // unchanged document again changes nothing.
        if (!c.para(at.paragraph).table_cell) split_paragraph(c, at.paragraph, at.offset);
        return "enter";
    }
    case 3: {
        // Backspace at a paragraph's start, or a deleted range across paragraphs.
        const Position a = random_position(rng, c);
        if (rng() % 2 && a.paragraph > 0) {
            // The range from the end of the previous paragraph to the start of this one holds no
            // characters, just the boundary, so deleting it joins the two.
            const Position end_of_previous{a.paragraph - 1, c.para(a.paragraph - 1).size()};
            delete_range(c, end_of_previous, Position{a.paragraph, 0});
        } else {
            Position b = random_position(rng, c);
            // The two positions are drawn independently, so they are put in document order before
            // they are passed on as start and end.
            delete_range(c, std::min(a, b), std::max(a, b));
        }
        return "backspace";
    }
    case 4: {
        const size_t i = rng() % c.size();
        // Cases that change a paragraph through paragraph_mut leave c.revision alone; the ones
        // that write the document's own members (page setup, paste, undo) set a new revision
        // themselves.
        Paragraph& p = paragraph_mut(c, i);
        p.format.page_break_before = !p.format.page_break_before;
        return "page break";
    }
    case 5: {
        const size_t i = random_table_paragraph(rng, c);
        if (i < c.size()) {
            // Rows are inserted twice as often as deleted, so the table tends to last through a
            // run.
            if (rng() % 3) insert_table_row(c, i, rng() % 2);
            else delete_table_row(c, i);
        }
        return "table row";
    }
    case 6: {
        const size_t i = rng() % c.size();
        Paragraph& p = paragraph_mut(c, i);
        // An empty paragraph starts at 0 and the loop below does nothing. Otherwise up to 40
        // characters from a random place change, so a paragraph can end up with mixed sizes in one
        // row. Sizes are half points: 16 to 55 means 8 to 27.5 pt.
        const size_t a = p.formats.empty() ? 0 : rng() % p.formats.size();
        for (size_t k = a; k < p.formats.size() && k < a + 40; ++k) {
            p.formats[k].size = static_cast<uint16_t>(16 + rng() % 40);
            p.formats[k].bold = rng() % 2;
        }
        // Turning a list item on or off here can renumber paragraphs that were not edited, which
        // the kept markers have to follow.
        if (rng() % 3 == 0) p.format.list_kind = static_cast<ListKind>(rng() % 3);
        if (rng() % 3 == 0) p.format.space_after = static_cast<uint16_t>(rng() % 600);
        return "format";
    }
    case 7: {
        // A cell starts, continues or leaves a vertical merge; the cell above draws its foot from it.
        const size_t i = random_table_paragraph(rng, c);
        // Nothing keeps the merges well formed: a cell may continue a merge that no cell above it
        // started. Both layouts must still treat such a table alike.
        if (i < c.size()) paragraph_mut(c, i).table_cell->vertical_merge = static_cast<VerticalMerge>(rng() % 3);
        return "vertical merge";
    }
    case 8: {
        // Either branch alters the page without touching a paragraph, so a relayout cannot look
        // for changed paragraphs alone. The top margin becomes 720, 1080, 1440 or 1800 twentieths
        // of a point, the left one 1080, 1440 or 1800.
        if (rng() % 2) {
            c.page_setup.top = 720 + static_cast<uint32_t>(rng() % 4) * 360;
            c.page_setup.left = 1080 + static_cast<uint32_t>(rng() % 3) * 360;
        } else {
            // A new object replaces the held one instead of being written into it, so an earlier
            // state in history that shares the pointer keeps its own headers.
            auto hf = std::make_shared<HeaderFooters>();
            hf->headers[0] = std::make_shared<const DocContent>(new_document());
            hf->header_distance = static_cast<uint32_t>(300 + rng() % 900);
            c.header_footers = std::move(hf);
        }
        c.revision = next_generation();
        return "page setup";
    }
    case 11: {
        // Pasted copies of a run of body paragraphs, each a new paragraph.
        const size_t from = rng() % c.size();
        const size_t at = rng() % (c.size() + 1);
        std::vector<ParagraphRef> copies;
        // Stops at 150 copies or at the end of the document. Cells are passed over, so the list
        // may stay empty when the run starts among cells at the very end; the paste then changes
        // just the revision.
        for (size_t i = from; i < c.size() && copies.size() < 150; ++i) {
            if (c.para(i).table_cell) continue;
            auto copy = std::make_shared<Paragraph>(c.para(i));
            // The copy takes over its source's id, so it needs a new one to count as a separate
            // paragraph.
            copy->para_id = next_generation();
            copies.push_back(std::move(copy));
        }
        // Moves the insertion point forward while it has a cell on both sides, so body text does
        // not cut a table in two. With cells at 20 to 31, a drawn 25 slides to 32, while 20 stays,
        // because paragraph 19 is not a cell.
        size_t where = at;
        while (where < c.size() && where > 0 && c.para(where).table_cell && c.para(where - 1).table_cell) ++where;
        c.paragraphs.insert(c.paragraphs.begin() + static_cast<ptrdiff_t>(where), copies.begin(), copies.end());
        c.revision = next_generation();
        return "paste " + std::to_string(copies.size());
    }
    case 12: {
        const size_t from = rng() % c.size();
        const uint16_t space = static_cast<uint16_t>(rng() % 400);
        // Reaches up to 200 paragraphs, cells included, and stops early at the end of the
        // document.
        for (size_t i = from; i < c.size() && i < from + 200; ++i) paragraph_mut(c, i).format.space_after = space;
        return "format many";
    }
    default:
        // The copy pushed at the top equals the current state, so going back to it would undo
        // nothing; it is removed before a state is picked.
        history.pop_back();
        if (history.empty()) return "undo (none)";
        // Picks any kept state, not just the latest, so one undo can reverse many edits at once
        // and bring back paragraphs whose galleys have left the cache.
        c = history[rng() % history.size()];
        // The restored state carries the revision it was saved with, so it gets a new one to count
        // as a change.
        c.revision = next_generation();
        // Shortens from the back, so the oldest states are the ones kept: of 27, the first 20 stay
        // and the 7 newest go. Trimming happens on an undo, and the list grows freely in between.
        history.resize(std::min(history.size(), size_t{20}));
        return "undo";
    }
}

// A failed ASSERT leaves this helper but not the test that called it, so the callers look at
// HasFailure afterwards. The sizes are asserted first because the loops index both lists with one
// counter.
void expect_same_glyphs(const Galley& a, const Galley& b, const std::string& where) {
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << where;
    for (size_t k = 0; k < a.glyphs.size(); ++k) {
        EXPECT_EQ(bits(a.glyphs[k].x), bits(b.glyphs[k].x)) << where;
        EXPECT_EQ(a.glyphs[k].chr, b.glyphs[k].chr) << where;  // "2." and "3." are equally wide
        EXPECT_EQ(a.glyphs[k].drawn_count, b.glyphs[k].drawn_count) << where;
    }
    // The drawn list has its own length, glyph ids and positions, so equal characters above do not
    // prove that the same shapes are painted.
    ASSERT_EQ(a.drawn.size(), b.drawn.size()) << where;
    for (size_t k = 0; k < a.drawn.size(); ++k) {
        EXPECT_EQ(a.drawn[k].glyph_id, b.drawn[k].glyph_id) << where;
        EXPECT_EQ(bits(a.drawn[k].x), bits(b.drawn[k].x)) << where;
    }
}

// Stored alike (with or without their glyphs), with the same rows, and the same glyphs once drawn.
void expect_same_galley(const GalleyRef& a, const GalleyRef& b, const std::string& where) {
    // A set source marks a galley stored without its glyphs. This is settled first, since the
    // glyph comparison further down means something different for each way of storing.
    ASSERT_EQ(a->source != nullptr, b->source != nullptr) << where << ": glyphs kept by one only";
    ASSERT_EQ(a->rows.size(), b->rows.size()) << where;
    for (size_t r = 0; r < a->rows.size(); ++r) {
        EXPECT_EQ(bits(a->rows[r].top), bits(b->rows[r].top)) << where;
        EXPECT_EQ(bits(a->rows[r].bottom), bits(b->rows[r].bottom)) << where;
        EXPECT_EQ(bits(a->rows[r].left), bits(b->rows[r].left)) << where;
        EXPECT_EQ(bits(a->rows[r].width), bits(b->rows[r].width)) << where;
        EXPECT_EQ(bits(a->rows[r].baseline), bits(b->rows[r].baseline)) << where;
        EXPECT_EQ(a->rows[r].glyph_start, b->rows[r].glyph_start) << where;
        EXPECT_EQ(a->rows[r].glyph_count, b->rows[r].glyph_count) << where;
        EXPECT_EQ(a->rows[r].ends_with_newline, b->rows[r].ends_with_newline) << where;
    }
    EXPECT_EQ(bits(a->min_x), bits(b->min_x)) << where;
    EXPECT_EQ(bits(a->max_x), bits(b->max_x)) << where;
    // For galleys stored without glyphs this compares the empty lists they keep; the next line
    // then makes the glyphs again through drawable and compares those. That is skipped when both
    // references are the same galley, where shaping twice would prove nothing.
    expect_same_glyphs(*a, *b, where);
    if (a->source && a != b) expect_same_glyphs(*drawable(a), *drawable(b), where + " drawn");
}

// Compares every part of two layouts, with the edited one first and the reference second. Each
// list's length is asserted before its elements are read, and the step label goes into each
// message so that a failure names the edit that led to it.
void expect_same_layout(const DocLayout& got, const DocLayout& want, const std::string& step) {
    ASSERT_EQ(got.lines.size(), want.lines.size()) << step;
    for (size_t i = 0; i < got.lines.size(); ++i) {
        const LineBox& a = got.lines[i];
        const LineBox& b = want.lines[i];
        const std::string where = step + ", line " + std::to_string(i);
        EXPECT_EQ(a.paragraph, b.paragraph) << where;
        EXPECT_EQ(a.row, b.row) << where;
        EXPECT_EQ(a.page, b.page) << where;
        EXPECT_EQ(bits(a.x), bits(b.x)) << where;
        EXPECT_EQ(bits(a.y), bits(b.y)) << where;
        EXPECT_EQ(a.char_start, b.char_start) << where;
        EXPECT_EQ(a.char_count, b.char_count) << where;
        EXPECT_EQ(bits(a.top), bits(b.top)) << where;
        EXPECT_EQ(bits(a.bottom), bits(b.bottom)) << where;
        EXPECT_EQ(bits(a.clip_left), bits(b.clip_left)) << where;
        EXPECT_EQ(bits(a.clip_right), bits(b.clip_right)) << where;
        // Lines outside tables have no cell rectangle, so presence must agree before either side
        // is dereferenced.
        ASSERT_EQ(a.cell_rect.has_value(), b.cell_rect.has_value()) << where;
        if (a.cell_rect) {
            EXPECT_EQ(bits(a.cell_rect->x0), bits(b.cell_rect->x0)) << where;
            EXPECT_EQ(bits(a.cell_rect->y0), bits(b.cell_rect->y0)) << where;
            EXPECT_EQ(bits(a.cell_rect->x1), bits(b.cell_rect->x1)) << where;
            EXPECT_EQ(bits(a.cell_rect->y1), bits(b.cell_rect->y1)) << where;
        }
    }
    // Holds the index of each paragraph's first line plus one closing entry, so a paragraph that
    // gains a line shifts every later entry. A stale tail would show up here.
    EXPECT_EQ(got.para_first_line, want.para_first_line) << step;
    ASSERT_EQ(got.galleys.size(), want.galleys.size()) << step;
    for (size_t i = 0; i < got.galleys.size(); ++i)
        expect_same_galley(got.galleys[i], want.galleys[i], step + ", galley " + std::to_string(i));
    ASSERT_EQ(got.markers.size(), want.markers.size()) << step;
    for (size_t i = 0; i < got.markers.size(); ++i) {
        const std::string where = step + ", marker " + std::to_string(i);
        // A paragraph without a list marker has a null galley. Both sides must agree on that
        // before the galleys are compared, while x is compared in either case.
        ASSERT_EQ(got.markers[i].galley != nullptr, want.markers[i].galley != nullptr) << where;
        EXPECT_EQ(bits(got.markers[i].x), bits(want.markers[i].x)) << where;
        if (got.markers[i].galley) expect_same_galley(got.markers[i].galley, want.markers[i].galley, where);
    }
    ASSERT_EQ(got.cells.size(), want.cells.size()) << step;
    for (size_t i = 0; i < got.cells.size(); ++i) {
        const CellBox& a = got.cells[i];
        const CellBox& b = want.cells[i];
        const std::string where = step + ", cell " + std::to_string(i);
        EXPECT_EQ(bits(a.x0), bits(b.x0)) << where;
        EXPECT_EQ(bits(a.y0), bits(b.y0)) << where;
        EXPECT_EQ(bits(a.x1), bits(b.x1)) << where;
        EXPECT_EQ(bits(a.y1), bits(b.y1)) << where;
        EXPECT_EQ(a.page, b.page) << where;
        EXPECT_EQ(a.top_border, b.top_border) << where;
        EXPECT_EQ(a.bottom_border, b.bottom_border) << where;
        EXPECT_EQ(a.borders_on, b.borders_on) << where;
    }
    ASSERT_EQ(got.pictures.size(), want.pictures.size()) << step;
    for (size_t i = 0; i < got.pictures.size(); ++i) {
        const PictureBox& a = got.pictures[i];
        const PictureBox& b = want.pictures[i];
        const std::string where = step + ", picture " + std::to_string(i);
        EXPECT_EQ(a.page, b.page) << where;
        EXPECT_EQ(bits(a.min_x), bits(b.min_x)) << where;
        EXPECT_EQ(bits(a.min_y), bits(b.min_y)) << where;
        EXPECT_EQ(bits(a.max_x), bits(b.max_x)) << where;
        EXPECT_EQ(bits(a.max_y), bits(b.max_y)) << where;
        EXPECT_EQ(a.paragraph, b.paragraph) << where;
        EXPECT_EQ(a.object, b.object) << where;
        EXPECT_EQ(a.floating, b.floating) << where;
    }
    // The relaid layout must carry the revision of the document it now shows, not the one from
    // before the edit.
    EXPECT_EQ(got.revision, want.revision) << step;
    EXPECT_EQ(bits(got.page_width), bits(want.page_width)) << step;
    EXPECT_EQ(bits(got.page_height), bits(want.page_height)) << step;
    EXPECT_EQ(got.page_count, want.page_count) << step;
    EXPECT_EQ(bits(got.zoom), bits(want.zoom)) << step;
}

// The cache holds exactly the galleys the latest layout shows.
void expect_cache_holds_exactly(const GalleyCache& cache, const GalleyCache& fresh, const DocLayout& layout,
                                const std::string& step) {
    // Equal sizes plus every fresh key being present means the two key sets are the same, so
    // neither a stale nor a missing entry gets past.
    EXPECT_EQ(cache.entries.size(), fresh.entries.size()) << step;
    for (const auto& [key, entry] : fresh.entries) EXPECT_TRUE(cache.entries.contains(key)) << step;
    // Counts how often the layout shows each galley and holds that against the entry's use count.
    // The match is by address, so the layout must be the last one made with this cache. A galley
    // that is not shown counts as 0.
    std::unordered_map<const Galley*, uint32_t> shown;
    for (const GalleyRef& g : layout.galleys) ++shown[g.get()];
    for (const auto& [key, entry] : cache.entries) EXPECT_EQ(shown[entry.galley.get()], entry.uses) << step;
    // For markers just the number of entries is compared, not their keys.
    EXPECT_EQ(cache.markers.size(), fresh.markers.size()) << step;
}

// A random-edit run: its seed, the document's size, and the shaping threads of the step-by-step
// layouts and of the empty-cache ones (0: as many as the work is worth).
struct EditRun {
    // Drives both the generated document and the edits, so the same seed and size repeat the same
    // run on one build.
    uint32_t seed = 1;
    DocSize size;
    bool wide_edits = false;
    unsigned workers = 0;
    unsigned fresh_workers = 0;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as EditRun.
void PrintTo(const EditRun& r, std::ostream* os) {
    *os << "seed " << r.seed << ", " << r.size.paragraphs << " paragraphs, threads " << r.workers << " vs " << r.fresh_workers;
}

// Gives the shaping threads' choice and the probe back when a test ends.
struct ShapingDefaults {
    // Runs on every way out of a test, including a failed ASSERT or an exception. The thread count
    // and the probe are set through free functions and would otherwise carry over into the next
    // test.
    ~ShapingDefaults() {
        force_shaping_workers(0);
        set_shaping_probe(nullptr);
    }
};

// The fonts go into the global registry once, before the first test of the suite lays anything
// out.
class IncrementalLayout : public ::testing::TestWithParam<EditRun> {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
};

// A fixture without a parameter for the TEST_F tests, which have no value for GetParam to return.
class IncrementalLayoutShift : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
};

}  // namespace

TEST_P(IncrementalLayout, RandomEditsGiveTheLayoutOfAnEmptyCache) {
    const EditRun run = GetParam();
    const ShapingDefaults restore;
    std::mt19937 rng(run.seed);
    DocContent c = generated_document(rng, run.size);
    GalleyCache cache;
    DocLayout layout;
    float zoom = 1.0f;
    force_shaping_workers(run.workers);
    relayout_document(c, zoom, cache, layout);
    // Several pages are needed so that edits near the start have later pages to shift.
    ASSERT_GT(layout.page_count, 3u);
    CountCache counts;
    // The first call fills the count cache from the whole document; the calls in the loop then
    // bring it up to date edit by edit.
    update_counts(c, counts);
    std::vector<DocContent> history;
    for (int step = 0; step < 60; ++step) {
        std::string what = random_edit(rng, c, history, run.wide_edits);
        // From step 45 to step 59 the document is laid out at 1.25 with a cache filled at 1.0, so
        // the kept galleys of the old size must be replaced and then dropped.
        if (step == 45) zoom = 1.25f, what += " + zoom";
        force_shaping_workers(run.workers);
        relayout_document(c, zoom, cache, layout);
        // The reference may use another thread count than the layout under test, so one comparison
        // covers both the reuse of galleys and the independence from the number of threads. Each
        // relayout therefore has to set its own count first.
        force_shaping_workers(run.fresh_workers);
        GalleyCache fresh;
        const DocLayout want = layout_document(c, zoom, fresh);
        const std::string label = "step " + std::to_string(step) + " (" + what + ", " + std::to_string(c.size()) + " paragraphs)";
        expect_same_layout(layout, want, label);
        expect_cache_holds_exactly(cache, fresh, layout, label);
        // Adds up every paragraph from nothing, as the reference for the total that update_counts
        // keeps.
        TextCounts full;
        for (const ParagraphRef& p : c.paragraphs) {
            const TextCounts one = paragraph_counts(*p);
            full.words += one.words;
            full.characters += one.characters;
        }
        EXPECT_EQ(update_counts(c, counts), full) << label;
        // Ends at the first step that differs: later steps build on the same cache and layout and
        // would just repeat the failure.
        if (HasFatalFailure() || HasFailure()) return;
    }
}

// Short documents keep every glyph; about 600 paragraphs of about 70 KB reach the long
// document's rules: galleys without glyphs, and shaping on several threads (forced, so that
// the road is taken on any machine, and compared with one thread's galleys).
INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalLayout,
                         ::testing::Values(EditRun{1, {}, false, 0, 0}, EditRun{2, {}, false, 0, 0}, EditRun{3, {}, false, 0, 0},
                                           EditRun{4, {}, false, 0, 0}, EditRun{5, {}, false, 0, 0}, EditRun{6, {}, false, 0, 0},
                                           EditRun{7, {600, 6, 24}, true, 4, 1}, EditRun{8, {600, 6, 24}, true, 1, 3},
                                           EditRun{9, {620, 6, 24}, true, 0, 0}, EditRun{10, {600, 6, 24}, false, 2, 0}),
                         [](const ::testing::TestParamInfo<EditRun>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. Seed 7 becomes seed7_600paragraphs_wide_threads4vs1.
                             const EditRun& r = info.param;
                             return "seed" + std::to_string(r.seed) + "_" + std::to_string(r.size.paragraphs) +
                                    "paragraphs" + (r.wide_edits ? "_wide" : "") + "_threads" +
                                    std::to_string(r.workers) + "vs" + std::to_string(r.fresh_workers);
                         });

// The long documents of the table above are what they claim to be.
TEST_F(IncrementalLayoutShift, TheLongGeneratedDocumentReachesTheLongDocumentRules) {
    // Same seed and size as the run with seed 7 in the table, so this is the very document that
    // run starts from.
    std::mt19937 rng(7);
    const DocContent c = generated_document(rng, {600, 6, 24});
    size_t bytes = 0;
    for (const ParagraphRef& p : c.paragraphs) bytes += code_points_to_utf8(p->chars).size();
    // 600 passes of the loop and 12 cells make 612 paragraphs.
    EXPECT_GT(c.size(), 600u);
    EXPECT_GT(bytes, 60000u);
    EXPECT_LT(bytes, 90000u);
    GalleyCache cache;
    const DocLayout layout = layout_document(c, 1.0f, cache);
    // Every galley, those of cells and of the picture paragraph included, must have been stored
    // without glyphs, or the long runs would be testing the short document's way of storing.
    for (const GalleyRef& g : layout.galleys) ASSERT_TRUE(g->source) << "kept without its glyphs";
}

// A large edit relaid out stores its galleys as a full layout would: without their glyphs in a
// long document, and shaped on the workers.
TEST_F(IncrementalLayoutShift, ManyParagraphEditsStoreTheirGalleysAsAFullLayout) {
    const ShapingDefaults restore;
    auto delete_all = [](DocContent& c) {
        // Runs from the first character to the end of the last paragraph, so the document must
        // have at least one paragraph for size() - 1 to be valid.
        delete_range(c, Position{0, 0}, Position{c.size() - 1, c.para(c.size() - 1).size()});
    };
    // An edit laid out after `before` was (when it is set).
    struct Case {
        const char* name;
        std::function<void(DocContent&)> before;
        std::function<void(DocContent&)> edit;
    };
    // Built once and copied for each case and thread count. The copies share its paragraphs, so
    // the cases rely on edits replacing a shared paragraph rather than writing into it.
    const DocContent original = [] {
        std::mt19937 rng(21);
        return generated_document(rng, {600, 6, 24});
    }();
    const std::vector<Case> cases = {
        {"select all + delete", nullptr, delete_all},
        {"its undo", delete_all,
         [&](DocContent& c) {
             // The deletion was laid out before this, so the cache has let go of the original's
             // galleys and the undo has to shape the whole document again.
             c = original;
             c.revision = next_generation();
         }},
        {"paste of 300 in the middle", nullptr,
         [](DocContent& c) {
             // Takes 300 body paragraphs from index 100 on. The loop has no check for the end,
             // because the table lies before 100 and 612 paragraphs leave more than enough.
             std::vector<ParagraphRef> copies;
             for (size_t i = 100; copies.size() < 300; ++i)
                 if (!c.para(i).table_cell) {
                     auto p = std::make_shared<Paragraph>(c.para(i));
                     p->para_id = next_generation();
                     copies.push_back(std::move(p));
                 }
             c.paragraphs.insert(c.paragraphs.begin() + 300, copies.begin(), copies.end());
             c.revision = next_generation();
         }},
        {"format of every paragraph", nullptr,
         [](DocContent& c) {
             for (size_t i = 0; i < c.size(); ++i) paragraph_mut(c, i).format.space_after = 120;
         }},
        {"typing over a third", nullptr,
         [](DocContent& c) { insert_text(c, delete_range(c, Position{150, 3}, Position{350, 0}), "x", CharFormat{}); }},
    };
    for (const Case& k : cases) {
        // One thread and four must both give the layout that the single-threaded reference gives.
        for (unsigned workers : {1u, 4u}) {
            const std::string label = std::string(k.name) + ", " + std::to_string(workers) + " threads";
            force_shaping_workers(workers);
            DocContent c = original;
            GalleyCache cache;
            DocLayout layout;
            relayout_document(c, 1.0f, cache, layout);
            // Laying out the earlier edit in the same cache makes the next one start from that
            // state, as an undo after a deletion does.
            if (k.before) {
                k.before(c);
                relayout_document(c, 1.0f, cache, layout);
            }
            k.edit(c);
            relayout_document(c, 1.0f, cache, layout);
            // The reference is shaped on one thread whatever the case used, so the order in which
            // workers finish cannot affect it.
            force_shaping_workers(1);
            GalleyCache fresh;
            expect_same_layout(layout, layout_document(c, 1.0f, fresh), label);
            expect_cache_holds_exactly(cache, fresh, layout, label);
            if (HasFailure()) return;
        }
    }
}

TEST_F(IncrementalLayoutShift, TypingMidDocumentKeepsTheOtherParagraphsAndShiftsPages) {
    std::mt19937 rng(11);
    DocContent c = generated_document(rng);
    GalleyCache cache;
    DocLayout layout;
    relayout_document(c, 1.0f, cache, layout);
    // Keeps the old galleys alive as well as listing them. If they were freed, a new galley could
    // get an old address and the pointer comparison below would pass by chance.
    const std::vector<GalleyRef> before = layout.galleys;
    const uint64_t pages = layout.page_count;
    // Many lines of new text early on push the rest onto later pages.
    insert_text(c, Position{2, 0}, words(rng, 600), CharFormat{});
    relayout_document(c, 1.0f, cache, layout);
    EXPECT_GT(layout.page_count, pages);
    // The inserted words contain no line break, so the paragraph count stays and index i means the
    // same paragraph before and after. Just paragraph 2 may have a new galley, though the ones
    // below it have moved to later pages.
    for (size_t i = 0; i < before.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(layout.galleys[i].get(), before[i].get()) << i;
        }
    GalleyCache fresh;
    expect_same_layout(layout, layout_document(c, 1.0f, fresh), "long insert");
}

// Markers of paragraphs that did not change keep their galleys only while their numbers stay;
// a number that moves is shaped anew.
TEST_F(IncrementalLayoutShift, NumbersThatMoveAreMadeAgainAndTheOthersKept) {
    DocContent c = new_document();
    c.paragraphs.clear();
    for (int i = 0; i < 12; ++i) {
        auto p = make_para("item " + std::to_string(i));
        p->format.list_kind = i < 6 ? ListKind::Numbered : ListKind::Bullet;
        c.paragraphs.push_back(std::move(p));
    }
    GalleyCache cache;
    DocLayout layout;
    relayout_document(c, 1.0f, cache, layout);
    const GalleyRef bullet = layout.markers[8].galley;
    const GalleyRef first = layout.markers[0].galley;
    // Reads the marker back from its glyphs through drawable, which also works for a galley stored
    // without them.
    auto number_at = [&](size_t i) {
        std::u32string text;
        for (const Glyph& g : drawable(layout.markers[i].galley)->glyphs) text += g.chr;
        return text;
    };
    // A new numbered item at the top moves every number below it.
    split_paragraph(c, 0, 0);
    // The split makes 13 paragraphs, the first seven numbered. Index 6 was item 6 as "6." at index
    // 5 and is now "7.", and the bullet from index 8 is at 9 with the galley it had.
    relayout_document(c, 1.0f, cache, layout);
    GalleyCache fresh;
    expect_same_layout(layout, layout_document(c, 1.0f, fresh), "numbered item added");
    EXPECT_EQ(number_at(6), U"7.");
    EXPECT_EQ(layout.markers[9].galley.get(), bullet.get()) << "bullets kept";
    EXPECT_EQ(cache.markers.size(), fresh.markers.size());
    // Typing in an item keeps every number, and the galleys with them.
    insert_text(c, Position{3, 0}, "x", CharFormat{});
    relayout_document(c, 1.0f, cache, layout);
    // The same galley has lasted through both edits, because the first item has been "1." all
    // along.
    EXPECT_EQ(layout.markers[0].galley.get(), first.get());
    GalleyCache again;
    expect_same_layout(layout, layout_document(c, 1.0f, again), "typed");
    EXPECT_EQ(cache.markers.size(), again.markers.size());
    // An item that stops being a list item restarts the numbers after it.
    c.paragraphs[2] = std::make_shared<Paragraph>(*c.paragraphs[2]);
    c.paragraphs[2]->format.list_kind = ListKind::None;
    ++c.revision;
    relayout_document(c, 1.0f, cache, layout);
    EXPECT_EQ(number_at(3), U"1.");
    GalleyCache third;
    expect_same_layout(layout, layout_document(c, 1.0f, third), "list ended");
    EXPECT_EQ(cache.markers.size(), third.markers.size());
}

// Made on another thread from a copy, the layout is the one made on the spot; an edit made
// meanwhile copies the paragraph it changes, and a relayout of the result equals a full one.
TEST_F(IncrementalLayoutShift, ALayoutMadeAheadIsTheOneMadeOnTheSpotAndResumesAfterEdits) {
    std::mt19937 rng(5);
    DocContent c = generated_document(rng);
    // Keeps the document as the maker receives it, so that the result can be compared after c has
    // been edited.
    const DocContent as_read = c;
    LayoutAhead ahead;
    // The copy is taken when the lambda is built, before the edit below. The thread uses ahead by
    // reference, so it must be joined before ahead goes out of scope.
    std::thread maker([&ahead, copy = c]() mutable {
        ahead.wait_for_start();
        ahead.run(std::move(copy), 1.0f);
    });
    EXPECT_FALSE(ahead.take(false)) << "nothing before it begins";
    // The copies still hold this paragraph, so its address cannot be reused and a different
    // pointer does mean a different paragraph.
    const Paragraph* before = c.paragraphs[5].get();
    insert_text(c, Position{5, 0}, "edited meanwhile ", CharFormat{});
    EXPECT_NE(c.paragraphs[5].get(), before) << "the maker's paragraph stays as it was";
    // Waiting for it begins it.
    std::optional<LaidOutAhead> made = ahead.take(true);
    // Joined before the ASSERT, which may leave the test early: destroying a thread that is still
    // joinable ends the program.
    maker.join();
    ASSERT_TRUE(made);
    GalleyCache fresh;
    expect_same_layout(*made->layout, layout_document(as_read, 1.0f, fresh), "made ahead");
    expect_cache_holds_exactly(*made->cache, fresh, *made->layout, "made ahead");
    // Goes on from the cache and layout made on the other thread, to show that they can be edited
    // further like ones made here.
    relayout_document(c, 1.0f, *made->cache, *made->layout);
    GalleyCache fresh_after;
    expect_same_layout(*made->layout, layout_document(c, 1.0f, fresh_after), "after the edit");
    EXPECT_FALSE(ahead.take(true)) << "taken once";
}

// Fails on every shaping thread but the caller's, which waits a moment before each request so the
// others take some of the batch.
void fail_on_workers(size_t, unsigned worker) {
    if (worker != 0) throw std::bad_alloc();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// An allocation that fails on a shaping worker while the layout is made ahead comes out of
// take() on the waiting thread, and a layout made after it in the same cache is whole.
TEST_F(IncrementalLayoutShift, AFailedAllocationOnAWorkerReachesTheThreadThatWaits) {
    const ShapingDefaults restore;
    std::mt19937 rng(3);
    const DocContent c = generated_document(rng);
    // Four threads are forced because a document this short need not be shaped on several, and
    // without workers the probe would not throw.
    force_shaping_workers(4);
    set_shaping_probe(fail_on_workers);
    LayoutAhead ahead;
    // Started before the thread exists, so the maker runs without waiting to be told.
    ahead.start();
    std::thread maker([&ahead, copy = c]() mutable { ahead.run(std::move(copy), 1.0f); });
    EXPECT_THROW(ahead.take(true), std::bad_alloc);
    maker.join();

    GalleyCache cache;
    DocLayout layout;
    // Fails once more, this time on the calling thread's own relayout, and leaves behind whatever
    // the cache and layout held at that moment.
    EXPECT_THROW(relayout_document(c, 1.0f, cache, layout), std::bad_alloc);
    set_shaping_probe(nullptr);
    // Uses the same cache and layout as the failed attempt, so a half-filled entry or a wrong use
    // count left there would show in the comparisons below.
    relayout_document(c, 1.0f, cache, layout);
    GalleyCache fresh;
    expect_same_layout(layout, layout_document(c, 1.0f, fresh), "after the failure");
    expect_cache_holds_exactly(cache, fresh, layout, "after the failure");
}
