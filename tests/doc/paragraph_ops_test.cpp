/*
 * Covers the commands for whole paragraphs (style, lists, alignment, spacing, page break) along
 * with page setup and zoom. The checks keep two effects apart: a recorded undo step, and a changed
 * paragraph id or revision. List level and alignment record a step even if no paragraph changes,
 * an unchanged page setup or a refused page break records none, and zoom leaves both undo stack
 * and revision alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/editing.h"
#include "doc/paragraph_ops.h"
#include "doc/paragraph_styles.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Written out here, so the test does not depend on the table that set_paragraph_style is meant to
// follow.
constexpr Rgb kBlue1{0x2F, 0x54, 0x96};

Doc doc_selecting(std::initializer_list<std::string> paras, Position anchor, Position caret) {
    Doc doc = make_doc(doc_with(paras));
    doc.anchor = anchor;
    doc.caret = caret;
    return doc;
}

// A later comparison with this list shows which paragraphs were rewritten, as a changed paragraph
// gets a new id.
std::vector<uint64_t> ids_of(const Doc& doc) {
    std::vector<uint64_t> ids;
    for (const auto& p : doc.content.paragraphs) ids.push_back(p->para_id);
    return ids;
}

}  // namespace

TEST(SetParagraphStyle, RestylesCharactersAndMark) {
    // A bare caret is enough: the style applies to the whole paragraph around it.
    Doc doc = doc_selecting({"ab"}, {0, 1}, {0, 1});
    Paragraph& p = paragraph_mut(doc.content, 0);
    p.formats[0].italic = true;
    // Size and colour set by hand are overwritten by the style, here 40 by 32 and red by the
    // heading colour. Italic, line spacing and alignment survive.
    p.formats[1].size = 40;
    p.formats[1].color = Rgb{255, 0, 0};
    p.format.line_spacing = 360;
    p.format.alignment = Alignment::Center;
    doc.typing_format = CharFormat{};
    set_paragraph_style(doc, StyleKind::Heading1);
    const Paragraph& q = doc.content.para(0);
    for (const CharFormat* f : {&q.formats[0], &q.formats[1], &q.mark_format}) {
        EXPECT_TRUE(f->bold);
        EXPECT_EQ(f->size, 32);
        EXPECT_EQ(f->color, std::optional<Rgb>(kBlue1));
    }
    EXPECT_TRUE(q.formats[0].italic);
    EXPECT_EQ(q.format.space_before, 480);
    EXPECT_EQ(q.format.space_after, 120);
    EXPECT_EQ(q.format.line_spacing, 360);
    EXPECT_EQ(q.format.alignment, Alignment::Center);
    // A pending format left in place would override the new style for the next typed text.
    EXPECT_FALSE(doc.typing_format);

    set_paragraph_style(doc, StyleKind::Normal);
    EXPECT_FALSE(doc.content.para(0).formats[1].color);
    EXPECT_FALSE(doc.content.para(0).formats[1].bold);
    // Normal sets its own size of 22; the 40 from before the heading does not come back.
    EXPECT_EQ(doc.content.para(0).formats[1].size, 22);
    EXPECT_EQ(doc.undo_stack.size(), 2u);

    // Three paragraphs, the selection ending at offset 0 of the third.
    Doc three = doc_selecting({"a", "b", "c", "d"}, {2, 0}, {0, 1});
    set_paragraph_style(three, StyleKind::Title);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(three.content.para(i).format.style, StyleKind::Title) << i;
    EXPECT_EQ(three.content.para(0).formats[0].size, 56);
    EXPECT_EQ(three.content.para(3).format.style, StyleKind::Normal);
}

TEST(ParagraphStyles, TableValues) {
    EXPECT_EQ(paragraph_style_values(StyleKind::Heading3).color, std::optional<Rgb>(Rgb{0x1F, 0x37, 0x63}));
    EXPECT_EQ(paragraph_style_values(StyleKind::Heading2).space_before, 240);
    EXPECT_EQ(paragraph_style_values(StyleKind::Title).size, 56);
    EXPECT_FALSE(paragraph_style_values(StyleKind::Title).bold);
}

TEST(ChangeListLevel, LimitsRecordAStepButTouchNothing) {
    struct Case {
        uint8_t level;
        bool increase;
        uint8_t expect;
    } cases[] = {{8, true, 8}, {0, false, 0}, {3, true, 4}, {3, false, 2}, {7, true, 8}};
    for (const auto& k : cases) {
        Doc doc = make_doc(doc_with({"a"}));
        paragraph_mut(doc.content, 0).format.list_level = k.level;
        const uint64_t id = doc.content.para(0).para_id;
        change_list_level(doc, k.increase);
        EXPECT_EQ(doc.undo_stack.size(), 1u);
        EXPECT_EQ(doc.content.para(0).format.list_level, k.expect);
        // The id is renewed exactly when the level changes, so at a limit the paragraph isn't
        // rewritten.
        EXPECT_EQ(doc.content.para(0).para_id == id, k.expect == k.level);
    }
}

TEST(SetListKind, TogglesOverSelection) {
    Doc doc = doc_selecting({"a", "b"}, {0, 0}, {1, 1});
    paragraph_mut(doc.content, 1).format.list_kind = ListKind::Bullet;
    // The first paragraph has no bullet yet, so the mixed selection gets bullets throughout. The
    // second call finds bullets on both and removes them.
    set_list_kind(doc, ListKind::Bullet);
    EXPECT_EQ(doc.content.para(0).format.list_kind, ListKind::Bullet);
    EXPECT_EQ(doc.content.para(1).format.list_kind, ListKind::Bullet);
    set_list_kind(doc, ListKind::Bullet);
    EXPECT_EQ(doc.content.para(0).format.list_kind, ListKind::None);
    EXPECT_EQ(doc.content.para(1).format.list_kind, ListKind::None);
    set_list_kind(doc, ListKind::Numbered);
    EXPECT_EQ(doc.content.para(1).format.list_kind, ListKind::Numbered);
    EXPECT_EQ(doc.undo_stack.size(), 3u);
}

TEST(SetAlignmentAndSpacing, UnchangedParagraphsKeepIds) {
    Doc doc = doc_selecting({"a", "b"}, {0, 0}, {1, 0});
    paragraph_mut(doc.content, 1).format.alignment = Alignment::Right;
    // Taken after paragraph_mut, which renews the id and would spoil the comparison.
    const auto ids = ids_of(doc);
    const uint64_t rev = doc.content.revision;
    set_alignment(doc, Alignment::Left);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_EQ(doc.content.para(0).para_id, ids[0]);
    EXPECT_NE(doc.content.para(1).para_id, ids[1]);
    EXPECT_EQ(doc.content.para(1).format.alignment, Alignment::Left);
    // Only the first paragraph is selected now and it is already left-aligned, so the next call
    // adds a step but leaves the revision unchanged.
    set_caret(doc, {0, 0});
    const uint64_t rev2 = doc.content.revision;
    set_alignment(doc, Alignment::Left);
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    EXPECT_EQ(doc.content.revision, rev2);
    EXPECT_NE(rev, rev2);
    set_line_spacing(doc, 480);
    EXPECT_EQ(doc.content.para(0).format.line_spacing, 480);
    // Outside the selection, so it keeps the default spacing.
    EXPECT_EQ(doc.content.para(1).format.line_spacing, 276);
}

TEST(InsertPageBreak, SplitsAndMarksTheNewParagraph) {
    Doc end = doc_selecting({"abc"}, {0, 3}, {0, 3});
    insert_page_break(end);
    EXPECT_EQ(texts(end.content), "abc|");
    // The break is a flag on the second half of the split, so at the end of the text it needs an
    // empty paragraph to carry it.
    EXPECT_TRUE(end.content.para(1).format.page_break_before);
    EXPECT_FALSE(end.content.para(0).format.page_break_before);
    EXPECT_EQ(end.caret, (Position{1, 0}));
    EXPECT_EQ(end.anchor, (Position{1, 0}));

    Doc start = doc_selecting({"abc"}, {0, 0}, {0, 0});
    insert_page_break(start);
    EXPECT_EQ(texts(start.content), "|abc");
    EXPECT_TRUE(start.content.para(1).format.page_break_before);

    Doc sel = doc_selecting({"abcd"}, {0, 3}, {0, 1});
    // "bc" is deleted first, then "a" and "d" are split, all in one undo step.
    insert_page_break(sel);
    EXPECT_EQ(texts(sel.content), "a|d");
    EXPECT_EQ(sel.undo_stack.size(), 1u);
}

TEST(InsertPageBreak, NothingWhenEitherEndIsInATable) {
    // Paragraph 1 is the cell, and each case has at least one end in it: both ends, the later end,
    // the earlier end, and one end of a backwards selection.
    struct Case {
        Position anchor, caret;
    } cases[] = {{{1, 1}, {1, 1}}, {{0, 1}, {1, 2}}, {{1, 2}, {2, 1}}, {{2, 1}, {1, 0}}};
    for (const auto& k : cases) {
        Doc doc = make_doc(doc_with({"body"}));
        doc.content.paragraphs.push_back(make_cell_para("cell", 1, 0, 0));
        doc.content.paragraphs.push_back(make_para("after"));
        doc.anchor = k.anchor;
        doc.caret = k.caret;
        const uint64_t rev = doc.content.revision;
        insert_page_break(doc);
        EXPECT_TRUE(doc.undo_stack.empty());
        EXPECT_EQ(doc.content.revision, rev);
        EXPECT_EQ(texts(doc.content), "body|cell|after");
    }
}

TEST(SetPageSetup, UnchangedRecordsNoStep) {
    Doc doc = make_doc(new_document());
    const uint64_t rev = doc.content.revision;
    // A default PageSetup equals that of a new document, so there is nothing to record.
    set_page_setup(doc, PageSetup{});
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_EQ(doc.content.revision, rev);
    PageSetup letter{12240, 15840, 1440, 1440, 1440, 1440};
    set_page_setup(doc, letter);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_NE(doc.content.revision, rev);
    EXPECT_EQ(doc.content.page_setup, letter);
    undo(doc);
    EXPECT_EQ(doc.content.page_setup, PageSetup{});
}

TEST(Zoom, FitWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Results have two decimals and stay between 0.25 and 4, the values for view widths of 100 and
    // 100000. A page width of 0, or a view width that is not a finite number, leaves the zoom as
    // it was.
    struct Case {
        uint32_t page_width;
        float view_width;
        float expect;
    } cases[] = {
        {11906, 900, 1.06f}, {11906, 1240, 1.49f}, {11906, 100, 0.25f}, {11906, 100000, 4.0f},
        {0, 900, 1.3f},      {11906, nan, 1.3f},   {11906, std::numeric_limits<float>::infinity(), 1.3f},
    };
    for (const auto& k : cases) {
        Doc doc = make_doc(new_document());
        // No valid case expects 1.3, so that result can only mean the zoom was left alone.
        doc.zoom = 1.3f;
        doc.content.page_setup.width = k.page_width;
        doc.view_size[0] = k.view_width;
        const uint64_t rev = doc.content.revision;
        EXPECT_FLOAT_EQ(zoom_to_fit_width(doc), k.expect) << k.page_width << " " << k.view_width;
        EXPECT_FLOAT_EQ(doc.zoom, k.expect);
        EXPECT_EQ(doc.content.revision, rev);
    }
}

TEST(Zoom, Steps) {
    // From 0.5 to 3 the zoom moves between fixed stops: 1.1 goes up to 1.25 or down to 1, and 0.75
    // drops to 0.5, not to 0.75 / 1.25 = 0.6. Beyond them a factor of 1.25 applies: 3 gives 3.75
    // and 0.5 gives 0.4. The limits cut this off, so 3.5 gives 4 instead of 4.375, and 0.3 gives
    // 0.25 instead of 0.24.
    struct Case {
        float from;
        bool up;
        float expect;
    } cases[] = {
        {1, true, 1.25f},   {1.1f, true, 1.25f}, {3, true, 3.75f},  {3.5f, true, 4},     {4, true, 4},
        {1.0005f, true, 1.25f}, {1.1f, false, 1}, {3.2f, false, 3},  {0.5f, false, 0.4f}, {0.4f, false, 0.32f},
        {0.3f, false, 0.25f}, {0.75f, false, 0.5f},
    };
    for (const auto& k : cases) {
        Doc doc = make_doc(new_document());
        doc.zoom = k.from;
        EXPECT_FLOAT_EQ(step_zoom(doc, k.up), k.expect) << k.from << (k.up ? " up" : " down");
        // Scrolling is requested even at the upper limit, where the zoom stays at 4.
        EXPECT_TRUE(doc.scroll_to_caret);
        EXPECT_TRUE(doc.undo_stack.empty());
    }
    Doc doc = make_doc(new_document());
    doc.zoom = std::numeric_limits<float>::quiet_NaN();
    step_zoom(doc, true);
    // NaN never equals itself, so isnan has to show that the value was left alone; no scrolling is
    // requested either.
    EXPECT_TRUE(std::isnan(doc.zoom));
    EXPECT_FALSE(doc.scroll_to_caret);
}
