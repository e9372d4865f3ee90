/*
 * Checks which lines, rectangles, images and texts paint_page emits for one page of a layout. A
 * layout and its content go through paint_page into a RecordingPainter, and the tests read the
 * recorded calls back. Layouts are built by hand where the expected coordinates can be worked out
 * on paper, or come from layout_document, which needs the fonts registered first. A recorder keeps
 * adding calls until it is cleared, so paints that are counted separately need a clear between
 * them. Two tests go on to real ImGui frames and compare vertices with index ranges and clip
 * rectangles.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "core/language.h"
#include "core/utf8.h"
#include "doc/doc_helpers.h"
#include "editor/editor_harness.h"
#include "editor/imgui_page_painter.h"
#include "editor/page_editor.h"
#include "editor/paint_page.h"
#include "fonts/system_fonts.h"
#include "gui/font_registry.h"
#include "gui/glyph_atlas.h"
#include "gui/texture_null.h"
#include "layout/hit_test.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Rebuilds UTF-8 from the glyphs' code points, in glyph order, so a recorded galley can be
// compared with a plain string.
std::string galley_text(const Galley& g) {
    std::vector<char32_t> cps;
    for (const Glyph& gl : g.glyphs) cps.push_back(gl.chr);
    return code_points_to_utf8(cps);
}

// GoogleTest makes a new fixture object for each test, so painter and textures start empty, while
// the fonts are registered once for the suite in the process-wide registry.
class PaintPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
    // The interface language outlives a test. The placeholder test ends in Indonesian, and without
    // this reset later tests would see its labels.
    void TearDown() override { set_ui_language(Language::English); }

    // The result holds pointers to the layout, the content and the fixture's textures, so these
    // must outlive the paint_page call. The origin differs in x and y on purpose of the checks:
    // layout point (10, 20) lands at (110, 70), and swapped axes would show.
    PaintPageArgs args_for(const DocLayout& layout, const DocContent& content, uint64_t page = 0) {
        PaintPageArgs a;
        // Larger than the 800 by 1000 pages built by hand, so nothing is culled unless a test
        // narrows it.
        a.visible = Rect{0, 0, 2000, 4000};
        a.layout = &layout;
        a.content = &content;
        a.textures = &textures;
        a.page = page;
        a.origin_x = 100;
        a.origin_y = 50;
        a.page_left = 100;
        a.page_right = 100 + layout.page_width;
        a.page_top = 50;
        a.page_bottom = 50 + layout.page_height;
        return a;
    }

    RecordingPainter painter;
    TextureCache textures;
};

TEST_F(PaintPageTest, CellBorderWidthsFollowZoomAndBorderFlag) {
    DocContent content = new_document();
    // A drawn border is 1 wide at zoom 1, 1.5 at zoom 2 and still 1 at zoom 0.5, so shrinking does
    // not thin it below 1. A border that is off stays at 1 even at zoom 2 and differs by colour.
    struct Case { float zoom; bool on; float width; Color32 color; } cases[] = {
        {1.0f, true, 1.0f, rgba(0, 0, 0)}, {2.0f, true, 1.5f, rgba(0, 0, 0)}, {0.5f, true, 1.0f, rgba(0, 0, 0)},
        {2.0f, false, 1.0f, kBorderOffColor}};
    for (const Case& c : cases) {
        DocLayout layout;
        layout.zoom = c.zoom;
        layout.page_width = 800;
        layout.page_height = 1000;
        // The first two cells are stacked and meet at y 60. The second has its top edge switched
        // off, so page 0 yields 4 + 3 = 7 lines. The third repeats the first one's box on page 1.
        layout.cells = {CellBox{10, 20, 110, 60, 0, true, c.on}, CellBox{10, 60, 110, 90, 0, false, c.on},
                        CellBox{10, 20, 110, 60, 1, true, c.on}};
        painter.clear();
        paint_page(painter, args_for(layout, content));
        ASSERT_EQ(painter.lines.size(), 7u) << c.zoom;  // the merged cell has no top edge, page 1 is not painted
        for (const LineCall& l : painter.lines) {
            EXPECT_FLOAT_EQ(l.stroke.width, c.width) << c.zoom;
            EXPECT_EQ(l.stroke.color, c.color);
        }
        // Left edge of the first cell, moved by the origin.
        EXPECT_FLOAT_EQ(painter.lines[0].x0, 110);
        // Layout y 20 and 60 plus the origin's 50. The check relies on the left edge being the
        // first line painted.
        EXPECT_FLOAT_EQ(painter.lines[0].y0, 70);
        EXPECT_FLOAT_EQ(painter.lines[0].y1, 110);
    }
}

// Horizontal rules painted across the span [x0, x1], by their y.
std::vector<float> rules_across(const RecordingPainter& p, float x0, float x1) {
    std::vector<float> ys;
    // The comparison of floats is exact, so a caller has to form the span with the same sum as the
    // painter, x plus the origin's 100. The result keeps the painting order.
    for (const LineCall& l : p.lines)
        if (l.y0 == l.y1 && l.x0 == x0 && l.x1 == x1) ys.push_back(l.y0);
    return ys;
}

// A table whose column 0 is merged down its three rows, after some filler paragraphs.
DocContent merged_table_doc(size_t filler) {
    DocContent c = new_document();
    c.paragraphs.clear();
    for (size_t i = 0; i < filler; ++i) c.paragraphs.push_back(make_para("filler"));
    // Restart opens the merge in row 0 and the two Continue rows extend it, so column 0 shows as
    // one tall cell.
    const VerticalMerge merge[] = {VerticalMerge::Restart, VerticalMerge::Continue, VerticalMerge::Continue};
    // Cells are added row by row, so cell index is 2 * row + col: indexes 0, 2 and 4 are the
    // merged column, and 1, 3 and 5 the ordinary one.
    for (uint16_t row = 0; row < 3; ++row) {
        for (uint16_t col = 0; col < 2; ++col) {
            // Text goes into the cell that opens the merge; the cells that continue it stay empty.
            auto p = make_cell_para(col == 0 && row > 0 ? "" : "cell", 1, row, col);
            if (col == 0) p->table_cell->vertical_merge = merge[row];
            c.paragraphs.push_back(p);
        }
    }
    c.paragraphs.push_back(make_para("after"));
    return c;
}

TEST_F(PaintPageTest, VerticalMergeIsCrossedByNoRowRule) {
    // On one page, and with a page break before the last row.
    for (bool broken : {false, true}) {
        DocContent c;
        DocLayout l;
        // More filler pushes the table down until the page break falls where this pass needs it,
        // which avoids fixing a count that depends on font metrics.
        for (size_t filler = 0; filler < 200; ++filler) {
            c = merged_table_doc(filler);
            GalleyCache cache;
            l = layout_document(c, 1.0f, cache);
            ASSERT_EQ(l.cells.size(), 6u);
            // Rows 0 and 1 must share a page in both passes. Row 2 must be on that page when
            // broken is false and on another when it is true.
            if ((l.cells[4].page != l.cells[2].page) == broken && l.cells[0].page == l.cells[2].page) break;
        }
        // The loop can also run out without a match, so the layout it left behind is checked
        // before its cells are used.
        ASSERT_EQ(l.cells[4].page, l.cells[0].page + (broken ? 1 : 0));
        const CellBox& merged = l.cells[0];
        const CellBox& plain = l.cells[1];
        std::vector<float> merged_rules, plain_rules;
        // paint_page handles one page per call, so the table's pages are painted in turn and their
        // rules collected in one list. Subtracting the origin's 50 brings each y back to the
        // layout's coordinates.
        for (uint64_t page = l.cells[0].page; page <= l.cells[4].page; ++page) {
            painter.clear();
            paint_page(painter, args_for(l, c, page));
            for (float y : rules_across(painter, merged.x0 + 100, merged.x1 + 100)) merged_rules.push_back(y - 50);
            for (float y : rules_across(painter, plain.x0 + 100, plain.x1 + 100)) plain_rules.push_back(y - 50);
        }
        // The ordinary column: each cell its top and bottom. The merged one: its top and its last
        // bottom, and across a page break also the foot of the page's part of it.
        EXPECT_EQ(plain_rules.size(), 6u) << broken;
        // Two rules without a break and three with one. The part on the second page gets no rule
        // at its top, and the exact list would expose one.
        std::vector<float> expected = {l.cells[0].y0};
        if (broken) expected.push_back(l.cells[2].y1);
        expected.push_back(l.cells[4].y1);
        EXPECT_EQ(merged_rules, expected) << broken;
    }
}

TEST_F(PaintPageTest, PlaceholdersWithLabelsInBothLanguages) {
    DocContent content = new_document();
    auto object = [](ObjectKind kind, std::string text, std::optional<std::string> ext) {
        auto o = std::make_shared<EmbeddedObject>();
        o->kind = kind;
        o->text = std::move(text);
        // Only the picture gets picture data; its extension is what appears in the label as PNG.
        if (ext) o->picture = PictureData{*ext, std::make_shared<const std::string>("x")};
        return ObjectRef(o);
    };
    content.objects = {object(ObjectKind::Picture, "", "png"), object(ObjectKind::TextBox, "inside", std::nullopt),
                       object(ObjectKind::Equation, "E=mc2", std::nullopt), object(ObjectKind::Chart, "", std::nullopt)};
    // The texture cache has no entry for this document, so the picture is painted as a placeholder
    // like the other three objects.
    content.doc_id = 77;
    DocLayout layout;
    layout.page_width = 800;
    layout.page_height = 1000;
    // Box i runs from x 10 + 200i to 160 + 200i and from y 10 to 110, so each is 150 by 100. The
    // equation, i = 2, starts at x 410.
    for (uint32_t i = 0; i < 4; ++i)
        layout.pictures.push_back(PictureBox{0, 10.0f + 200 * i, 10, 160.0f + 200 * i, 110, 0, i, false});

    // The null entry keeps the label indexes equal to the object indexes. Three labels are
    // recorded, so the chart's is labels[2] there but labels[3] here.
    struct Lang { Language lang; const char* labels[4]; } langs[] = {
        {Language::English, {"Picture (PNG)", "Text box", nullptr, "Chart"}},
        {Language::Indonesian, {"Gambar (PNG)", "Kotak teks", nullptr, "Bagan"}}};
    for (const Lang& l : langs) {
        set_ui_language(l.lang);
        painter.clear();
        paint_page(painter, args_for(layout, content));
        ASSERT_EQ(painter.rects.size(), 4u);
        for (const RectCall& r : painter.rects) {
            EXPECT_FLOAT_EQ(r.radius, 2.0f);
            EXPECT_EQ(r.fill, kPlaceholderFill);
            ASSERT_TRUE(r.stroke.has_value());
            EXPECT_FLOAT_EQ(r.stroke->width, 1.0f);
            EXPECT_EQ(r.stroke->color, kPlaceholderOutline);
        }
        std::vector<std::string> labels, descriptions;
        // Labels and descriptions arrive mixed, in painting order, and are told apart by their
        // fallback colour.
        for (const TextCall& t : painter.texts) {
            (t.fallback == kPlaceholderLabel ? labels : descriptions).push_back(galley_text(*t.galley));
        }
        ASSERT_EQ(labels.size(), 3u);  // no label for the equation
        EXPECT_EQ(labels[0], l.labels[0]);
        EXPECT_EQ(labels[1], l.labels[1]);
        EXPECT_EQ(labels[2], l.labels[3]);
        // Descriptions come from the document and stay the same in both languages. The picture and
        // the chart have empty text and record none.
        EXPECT_EQ(descriptions, (std::vector<std::string>{"inside", "E=mc2"}));
    }
    // Label at the inset corner, description under it, equation centred, all clipped inside the box.
    const TextCall& label = painter.texts[0];
    // The recorder still holds the last, Indonesian pass. The first box has its corner at (110,
    // 60), and the label is inset by 4 across and 3 down.
    EXPECT_FLOAT_EQ(label.x, 100 + 10 + 4);
    EXPECT_FLOAT_EQ(label.y, 50 + 10 + 3);
    // The clip is the box drawn in by 1 on each checked side: 110 + 1 = 111 at the left and 50 +
    // 110 - 1 = 159 at the bottom.
    EXPECT_FLOAT_EQ(label.clip.x0, 111);
    EXPECT_FLOAT_EQ(label.clip.y1, 159);
    const TextCall& box_label = painter.texts[1];
    const TextCall& box_text = painter.texts[2];
    // Texts 1 and 2 both belong to the text box. Its description starts 2 below the label's
    // height, so a taller label font moves it down.
    EXPECT_FLOAT_EQ(box_text.y, box_label.y + box_label.galley->height() + 2);
    EXPECT_EQ(box_text.fallback, kPlaceholderText);
    const TextCall& eq = painter.texts[3];
    // The equation's box starts at 410 and is 150 wide, giving a centre of 100 + 410 + 75 = 585;
    // vertically it is 50 + 60 = 110.
    const float centre_x = 100 + 410 + 75, centre_y = 50 + 60;
    // min_x is the galley's left extent relative to its anchor, so it must be added before half
    // the width.
    EXPECT_NEAR(eq.x + eq.galley->min_x + eq.galley->width() / 2, centre_x, 0.5f);
    EXPECT_NEAR(eq.y + eq.galley->height() / 2, centre_y, 0.5f);
}

TEST_F(PaintPageTest, TexturesFailedMarksAndSelectionFrame) {
    DocContent content = new_document();
    auto pic = std::make_shared<EmbeddedObject>();
    pic->picture = PictureData{"png", std::make_shared<const std::string>("x")};
    // The same object sits at two indexes. Textures are keyed by document id and object index, so
    // one copy can be loaded while the other has failed.
    content.objects = {pic, pic};
    content.doc_id = 5;
    textures.entries[TextureKey{5, 0}] = TextureEntry{TextureId{42}, false, 10, 10};
    textures.entries[TextureKey{5, 1}] = TextureEntry{TextureId{}, true, 0, 0};
    DocLayout layout;
    layout.page_width = 800;
    layout.page_height = 1000;
    // In order: a loaded picture, a failed one whose last flag is true, one far below the view,
    // and one naming object 9 where the content has two. The last must be passed over without an
    // index error.
    layout.pictures = {PictureBox{0, 10, 10, 60, 60, 1, 0, false}, PictureBox{0, 100, 10, 160, 60, 1, 1, true},
                       PictureBox{0, 10, 3000, 60, 3050, 1, 0, false}, PictureBox{0, 10, 10, 60, 60, 1, 9, false}};
    PaintPageArgs a = args_for(layout, content);
    // The view now ends at y 1000, and the third box begins at 3000 + 50 = 3050.
    a.visible = Rect{0, 0, 2000, 1000};
    SelectionContext sel;
    sel.empty = true;
    // An empty selection with its caret on paragraph 1, the paragraph the picture boxes belong to,
    // is enough for the picture to count as selected.
    sel.caret = Position{1, 0};
    a.selection = sel;
    a.selected = position_in_selection;
    paint_page(painter, a);
    ASSERT_EQ(painter.images.size(), 1u);
    EXPECT_EQ(painter.images[0].texture, TextureId{42});
    // Placeholder for the failed one; frame only around the inline picture; the far box is skipped.
    int frames = 0, placeholders = 0;
    for (const RectCall& r : painter.rects) {
        // Frames and placeholders both arrive as rectangles: a frame has a stroke and no fill,
        // while a placeholder is recognised by its fill colour.
        if (!r.fill && r.stroke && r.stroke->color == kPictureFrame) {
            ++frames;
            EXPECT_FLOAT_EQ(r.stroke->width, 1.5f);
            EXPECT_FLOAT_EQ(r.radius, 0.0f);
            // The frame lies outside the picture by its own stroke width: left 110 - 1.5 = 108.5,
            // bottom 110 + 1.5 = 111.5.
            EXPECT_FLOAT_EQ(r.r.x0, 110 - 1.5f);
            EXPECT_FLOAT_EQ(r.r.y1, 110 + 1.5f);
        }
        if (r.fill == kPlaceholderFill) ++placeholders;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(placeholders, 1);
}

TEST_F(PaintPageTest, SelectionPredicate) {
    // The empty middle paragraph takes the part of one that holds an object: its one position is
    // (1, 0).
    DocContent c = doc_with({"abc", "", "def"});
    SelectionContext s;
    s.content = &c;
    s.empty = false;
    s.start = {0, 1};
    s.end = {1, 0};
    EXPECT_FALSE(position_in_selection(s, 1));  // ends exactly at the object paragraph's start
    // Now the end lies past (1, 0), so the selection covers it. The end is exclusive and, as the
    // next case shows, the start inclusive.
    s.end = {1, 1};
    EXPECT_TRUE(position_in_selection(s, 1));
    s.start = {1, 0};
    EXPECT_TRUE(position_in_selection(s, 1));
    // With empty set, the caret decides and start and end no longer matter.
    s.empty = true;
    s.caret = {1, 5};  // clamped to (1, 0)
    EXPECT_TRUE(position_in_selection(s, 1));
    // The other predicate with the same signature denies even the selection that was just
    // accepted.
    EXPECT_FALSE(never_selected(s, 1));
}

// A bulleted paragraph that starts near the bottom of page 0 and runs onto page 1.
struct SplitDoc {
    DocContent content;
    DocLayout layout;
    uint64_t para = 0;
};

SplitDoc split_doc() {
    SplitDoc d;
    d.content = new_document();
    d.content.paragraphs.clear();
    // The filler moves the long paragraph down the page. The count depends on font metrics, so the
    // test asserts that a page break really falls inside the paragraph.
    for (int i = 0; i < 40; ++i) d.content.paragraphs.push_back(make_para("filler " + std::to_string(i)));
    std::string words;
    for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
    auto p = make_para(words);
    // The list kind is what gives the paragraph a marker galley, separate from its body galley.
    p->format.list_kind = ListKind::Bullet;
    d.content.paragraphs.push_back(p);
    d.para = d.content.size() - 1;
    // The layout is returned after this cache is gone, so its galley references must hold without
    // it.
    GalleyCache cache;
    d.layout = layout_document(d.content, 1.0f, cache);
    return d;
}

TEST_F(PaintPageTest, SplitParagraphPaintsItsRowsPerPageAndMarkerOnce) {
    const SplitDoc d = split_doc();
    const DocLayout& l = d.layout;
    // The lines of a paragraph are the half-open range [first, last). The long paragraph is the
    // last one, so para_first_line needs one entry beyond the paragraphs for para + 1.
    const size_t first = l.para_first_line[d.para], last = l.para_first_line[d.para + 1];
    ASSERT_LT(l.lines[first].page, l.lines[last - 1].page) << "the paragraph must run over a page break";
    const GalleyRef marker = l.markers[d.para].galley;
    ASSERT_TRUE(marker);
    for (uint64_t page = l.lines[first].page; page <= l.lines[first].page + 1; ++page) {
        painter.clear();
        PaintPageArgs a = args_for(l, d.content, page);
        paint_page(painter, a);
        int markers = 0;
        const TextCall* body = nullptr;
        for (const TextCall& t : painter.texts) {
            if (t.galley == marker) ++markers;
            // A galley can be recorded on more than one layer; the body checks use the glyph call.
            if (t.galley == l.galleys[d.para] && t.layer == TextLayer::Glyphs) body = &t;
        }
        EXPECT_EQ(markers, page == l.lines[first].page ? 1 : 0) << page;
        ASSERT_NE(body, nullptr);
        // Only this page's rows of the paragraph are painted; the band holds their boxes and
        // the ink that reaches a little beyond them.
        const auto [pf, pl] = lines_of_page(l, page);
        size_t a0 = std::max(pf, first), a1 = std::min(pl, last);
        EXPECT_EQ(body->rows.first, l.lines[a0].row);
        // The row range is counted within the paragraph's galley and excludes its end, hence the +
        // 1 after the last row.
        EXPECT_EQ(body->rows.last, l.lines[a1 - 1].row + 1);
        // Half a row is the bound for how far the clip may grow past the boxes, above as well as
        // below.
        const float row_h = l.lines[a0].bottom - l.lines[a0].top;
        EXPECT_LE(body->clip.y0, l.lines[a0].top + 50);
        EXPECT_GT(body->clip.y0, l.lines[a0].top + 50 - row_h / 2);
        EXPECT_GE(body->clip.y1, l.lines[a1 - 1].bottom + 50);
        EXPECT_LT(body->clip.y1, l.lines[a1 - 1].bottom + 50 + row_h / 2);
        // Sideways the clip spans the full page, not just the text column.
        EXPECT_FLOAT_EQ(body->clip.x0, 100);
        EXPECT_FLOAT_EQ(body->clip.x1, 100 + l.page_width);
        // The y comes from the first line on this page, so each part of the paragraph is
        // positioned anew.
        EXPECT_FLOAT_EQ(body->y, l.lines[a0].y + 50);
    }
}

TEST_F(PaintPageTest, RunsOutsideTheViewAreSkippedButTheMarkerStays) {
    const SplitDoc d = split_doc();
    const DocLayout& l = d.layout;
    const uint64_t page = l.lines[l.para_first_line[d.para]].page;
    PaintPageArgs a = args_for(l, d.content, page);
    a.visible = Rect{0, 0, 2000, 10};  // only the top of the page
    paint_page(painter, a);
    int body = 0, markers = 0;
    for (const TextCall& t : painter.texts) {
        // Each comparison adds 0 or 1, and all layers count here, so a body of 0 rules out
        // backgrounds as well as glyphs.
        body += t.galley == l.galleys[d.para];
        markers += t.galley == l.markers[d.para].galley;
    }
    EXPECT_EQ(body, 0);
    EXPECT_EQ(markers, 1);
    // Without this, the texts of the first view would still be in the loop below.
    painter.clear();
    a.visible = Rect{5000, 0, 6000, 4000};  // the page lies left of the view
    paint_page(painter, a);
    // The filler paragraphs have no markers, so this one galley is the sole text allowed.
    for (const TextCall& t : painter.texts) EXPECT_EQ(t.galley, l.markers[d.para].galley);
}

TEST(PaintFrame, FortyPagesAtQuarterZoomInOneImGuiFrame) {
    FontRegistry::global().add_default_fonts();
    // The window is tall enough to show forty small pages at once: 12400 / 40 leaves 310 pixels
    // for each.
    ImGuiHarness gui(1000, 12400);
    // Tells ImGui that the renderer honours VtxOffset. Without it a draw list with 16-bit indices
    // cannot go past 65536 vertices. It has to be set before the frame starts.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    DocContent c = new_document();
    c.paragraphs.clear();
    std::string text;
    for (int i = 0; i < 30; ++i) text += "lorem ipsum dolor ";
    for (int i = 0; i < 400; ++i) c.paragraphs.push_back(make_para(text));
    Doc doc = make_doc(std::move(c));
    doc.zoom = 0.25f;
    doc.tab_id = 1;
    FocusRegistry focus;
    NullTextureBackend textures;
    GlyphAtlas atlas;
    FrameInput input;
    // The atlas is opened before each frame and uploaded after it. The checks below read the draw
    // data of the second frame.
    for (int frame = 0; frame < 2; ++frame) {
        atlas.begin_frame(textures);
        PageEditorContext ctx;
        ctx.input = &input;
        ctx.focus = &focus;
        ctx.textures = &textures;
        ctx.atlas = &atlas;
        gui.frame(input, [&] { show_page_editor(doc, ctx); });
        atlas.upload(textures);
    }
    ASSERT_GE(doc.layout->page_count, 40u);
    ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 1 << 16);  // more than one 16-bit index range
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* list = data->CmdLists[i];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            for (unsigned k = 0; k < cmd.ElemCount; ++k) {
                // An index counts from its command's VtxOffset, not from the start of the buffer,
                // so the offset must be added to find the vertex.
                const unsigned v = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)];
                ASSERT_LT(v, static_cast<unsigned>(list->VtxBuffer.Size));
            }
        }
        // This ImGui counter restarts whenever a new vertex offset begins; at 65536 or more,
        // 16-bit indices would have wrapped.
        EXPECT_LT(list->_VtxCurrentIdx, 1u << 16);
    }
}

}  // namespace

namespace {

// Single-spaced Calibri (Carlito here): accented capitals in first rows.
class InkClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { load_system_fonts(); }
    void SetUp() override {
        // The pinned row positions depend on this font's metrics, so with another font the tests
        // are skipped rather than failed.
        bool calibri = false;
        for (const LoadedFontFamily& f : loaded_font_families()) calibri |= f.name == "Calibri";
        if (!calibri) GTEST_SKIP() << "Carlito, Calibri's stand-in, is not installed";
    }
    static DocContent accented() {
        DocContent c = doc_with({"\xC3\x85\xC3\x89\xC3\x91\xC3\x9C \xC3\x85ngstr\xC3\xB6m", "\xC3\x89lan vital",
                                 "\xC3\x85ngstr\xC3\xB6m"});
        CharFormat big;
        big.size = 32;
        // Formats run parallel to the characters, one entry each. The larger size makes the row
        // about 26.0 high at zoom 1, against 17.9 for the other two.
        c.paragraphs[2]->formats.assign(c.paragraphs[2]->chars.size(), big);
        // Tight rows leave no spare room above the capitals, so their accents reach outside the
        // row's box.
        for (auto& p : c.paragraphs) p->format.line_spacing = 240;
        return c;
    }
};

TEST_F(InkClipTest, GlyphQuadsLieInsideTheirClipsAndRowsStayPut) {
    // The layout's boxes as they were before the clips grew: painting must not move a row.
    struct Box { float zoom; uint64_t paragraph; float y, top, bottom; };
    const Box pinned[] = {
        {0.4f, 0, 38.4000015f, 38.4000015f, 45.5614586f},   {0.4f, 1, 49.828125f, 49.828125f, 56.9895821f},
        {0.4f, 2, 61.2562523f, 61.2562523f, 71.6729202f},   {0.5f, 0, 48.0f, 48.0f, 56.9518242f},
        {0.5f, 1, 62.2851562f, 62.2851562f, 71.2369766f},   {0.5f, 2, 76.5703125f, 76.5703125f, 89.5911484f},
        {1.0f, 0, 96.0f, 96.0f, 113.903648f},               {1.0f, 1, 124.570312f, 124.570312f, 142.473953f},
        {1.0f, 2, 153.140625f, 153.140625f, 179.182297f},   {2.0f, 0, 192.0f, 192.0f, 227.807297f},
        {2.0f, 1, 249.140625f, 249.140625f, 284.947906f},   {2.0f, 2, 306.28125f, 306.28125f, 358.364594f},
    };
    const DocContent c = accented();
    FontRegistry::global().add_default_fonts();
    ImGuiHarness gui(4000, 1500);
    NullTextureBackend backend;
    FrameInput input;
    // Zooms 0.25 and 4 have no pinned rows and go through the clip check alone.
    for (float zoom : {0.25f, 0.4f, 0.5f, 1.0f, 2.0f, 4.0f}) {
        GalleyCache cache;
        const DocLayout l = layout_document(c, zoom, cache);
        // One line per paragraph is what lets the pinned paragraph number serve as a line index.
        ASSERT_EQ(l.lines.size(), 3u) << zoom;
        for (const Box& b : pinned) {
            if (b.zoom != zoom) continue;
            const LineBox& line = l.lines[b.paragraph];
            EXPECT_FLOAT_EQ(line.y, b.y) << zoom;
            EXPECT_FLOAT_EQ(line.top, b.top) << zoom;
            EXPECT_FLOAT_EQ(line.bottom, b.bottom) << zoom;
        }
        // Fractional origins put glyph quads and clip edges between pixels, where rounding could
        // push a vertex past its clip.
        for (float shift : {0.0f, 0.3f, 0.5f, 0.7f}) {
            RecordingPainter recorded;
            PaintPageArgs a;
            a.visible = Rect{0, 0, 4000, 1500};
            a.layout = &l;
            a.content = &c;
            a.origin_x = a.page_left = 100 + shift;
            a.origin_y = 50 + shift;
            a.page_right = a.page_left + l.page_width;
            a.page_top = a.origin_y;
            a.page_bottom = a.origin_y + l.page_height;
            paint_page(recorded, a);
            // Each recorded call is painted for real; every glyph vertex must lie in its command's clip.
            GlyphAtlas atlas;
            size_t checked = 0;
            // The window's draw list belongs to the running frame, so both the replay and the
            // vertex checks happen inside the callback.
            gui.frame(input, [&] {
                Painter real(*ImGui::GetWindowDrawList(), atlas, backend);
                ImGuiPagePainter page(real);
                for (const TextCall& t : recorded.texts) {
                    if (t.layer != TextLayer::Glyphs) continue;
                    EXPECT_EQ(t.rows.first, 0u);
                    EXPECT_EQ(t.rows.last, 1u);
                    page.text(t.galley, t.x, t.y, t.fallback, t.clip, t.layer, t.rows);
                }
                const ImDrawList& list = *ImGui::GetWindowDrawList();
                for (const ImDrawCmd& cmd : list.CmdBuffer) {
                    bool glyphs = false;
                    // Only commands that use an atlas page hold glyphs; window decoration uses
                    // other textures and is left out.
                    for (size_t pg = 0; pg < atlas.page_count(); ++pg) glyphs |= cmd.TextureId == atlas.texture(pg).imgui();
                    if (!glyphs) continue;
                    for (unsigned k = 0; k < cmd.ElemCount; ++k) {
                        const ImDrawVert& v = list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + k]];
                        // ImGui stores the clip as left, top, right, bottom in x, y, z, w.
                        EXPECT_GE(v.pos.y, cmd.ClipRect.y) << zoom << " " << shift;
                        EXPECT_LE(v.pos.y, cmd.ClipRect.w) << zoom << " " << shift;
                        EXPECT_GE(v.pos.x, cmd.ClipRect.x);
                        EXPECT_LE(v.pos.x, cmd.ClipRect.z);
                        ++checked;
                    }
                }
            });
            // A glyph quad has 6 indices. The three paragraphs hold 12 + 9 + 8 = 29 letters, or
            // 174 indices, so the floor of 150 catches a lost paragraph and an empty loop.
            EXPECT_GE(checked, 6u * 25) << zoom;  // every paragraph's glyphs were drawn
        }
    }
}

TEST_F(InkClipTest, AHeaderKeepsTheAccentsAboveItsFirstRow) {
    // A header's layout starts at its own origin, below the sheet's top: its first row's
    // accents reach above that origin and must still be inside the clip.
    DocContent c = accented();
    // With no top margin the first row starts at layout y 0, so whatever its accents add lies at a
    // negative y.
    c.page_setup.top = 0;
    FontRegistry::global().add_default_fonts();
    for (float zoom : {0.5f, 1.0f, 2.0f}) {
        GalleyCache cache;
        const DocLayout l = layout_document(c, zoom, cache);
        ASSERT_FLOAT_EQ(l.lines[0].top, 0.0f);
        RecordingPainter recorded;
        PaintPageArgs a;
        a.visible = Rect{0, 0, 4000, 4000};
        a.layout = &l;
        a.content = &c;
        a.origin_x = a.page_left = 100;
        a.page_right = a.page_left + l.page_width;
        a.page_top = 50;
        a.page_bottom = a.page_top + 1000;
        // The sheet's top and the layout's origin now differ: at zoom 2 the origin is 50 + 80 =
        // 130, leaving room above the row for the clip to grow into.
        a.origin_y = a.page_top + 40 * zoom;
        paint_page(recorded, a);
        const TextCall* first = nullptr;
        for (const TextCall& t : recorded.texts)
            if (t.layer == TextLayer::Glyphs && t.galley == l.galleys[0]) first = &t;
        ASSERT_NE(first, nullptr) << zoom;
        const InkSpan ink = row_ink(*l.galleys[0], 0, first->y);
        // Confirms first that the accents really rise above the origin; otherwise the clip check
        // would pass without testing anything.
        EXPECT_LT(ink.top, a.origin_y) << zoom;
        EXPECT_LE(first->clip.y0, ink.top) << zoom;
    }
}

}  // namespace
