/*
 * Checks how one pending paragraph, made of properties and text, break and object items, becomes
 * one or more finished paragraphs with resolved formatting. A test fills a Builder with the
 * styles, numbering, theme or objects it needs, calls build, then reads what was appended to out,
 * the font table and the carry flag. Those outputs stay in the Builder, so later calls on the same
 * one continue from earlier calls, and inputs must be set before the call. Tests that loop over a
 * case table make a new Builder for each case, which keeps out[0] the result of that case.
 */
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "docx/build_paragraph.h"

namespace quorvel {
namespace {

std::string text_of(const Paragraph& p) { return code_points_to_utf8(p.chars); }

// With the default props nothing is set on the run, so its whole format has to come from styles,
// theme and reader defaults.
TextItem text_item(std::string text, RunProps props = {}) {
    return TextItem{std::move(text), std::make_shared<const RunProps>(std::move(props)), {}};
}

struct Builder {
    StyleSheet sheet;
    NumberingDefs numbering;
    ThemeFonts theme;
    std::vector<EmbeddedObject> objects;
    FontTable fonts;
    std::vector<ParagraphRef> out;
    bool carry = false;

    // Consumes the pending paragraph and returns how many paragraphs it appended to out. The table
    // style travels as a pointer into this call's own parameter, with null for none, so it is
    // valid only while build runs.
    size_t build(PendingParagraph pending, std::optional<TableCell> cell = std::nullopt,
                 std::optional<std::string> table_style = std::nullopt) {
        return build_paragraph(std::move(pending), ParagraphStyles{sheet, numbering, theme}, objects, fonts, out,
                               carry, cell, table_style ? &*table_style : nullptr);
    }
    // The id is the map key that based_on and style_id refer to; the name is only stored in the
    // definition. Adding the same id again replaces the earlier style.
    void add_style(std::string id, std::string name, std::optional<std::string> based_on = std::nullopt,
                   ParaProps para = {}, RunProps run = {}) {
        sheet.styles[std::move(id)] = StyleDef{std::move(name), std::move(based_on), std::move(para), std::move(run), {}};
    }
};

PendingParagraph with_text(std::string text) {
    PendingParagraph p;
    p.items.emplace_back(text_item(std::move(text)));
    return p;
}

TEST(BuildParagraphTest, BareParagraphGetsTheReaderDefaults) {
    Builder b;
    EXPECT_EQ(b.build(with_text("Hi")), 1u);
    const Paragraph& p = *b.out[0];
    EXPECT_EQ(text_of(p), "Hi");
    EXPECT_EQ(p.format.style, StyleKind::Normal);
    EXPECT_EQ(p.format.alignment, Alignment::Left);
    EXPECT_EQ(p.format.list_kind, ListKind::None);
    EXPECT_EQ(p.format.list_level, 0);
    EXPECT_EQ(p.format.line_spacing, 240);
    EXPECT_EQ(p.format.space_before, 0);
    EXPECT_EQ(p.format.space_after, 0);
    // Exactly one name means that the text and the paragraph mark share a single font entry, which
    // is why index 0 is expected below.
    ASSERT_EQ(b.fonts.names, std::vector<std::string>{"Calibri"});
    EXPECT_EQ(p.formats[0].size, 22);
    EXPECT_EQ(p.formats[0].font, 0);
    EXPECT_NE(p.para_id, 0u);
}

TEST(BuildParagraphTest, StyleKindFromNameAndId) {
    struct Case {
        const char* id;
        const char* name;  // null: no such style
        StyleKind expected;
    };
    // Id and name are both tried, ignoring case, and levels past 3 become Heading3. The last
    // digits matter: the id "heading10" with an unrelated name is Normal, neither Heading1 nor
    // Heading3, while the name "heading 10" does give Heading3. "titel" shows that only the
    // English word is matched.
    const Case cases[] = {
        {"Heading1", "whatever", StyleKind::Heading1}, {"X1", "heading 1", StyleKind::Heading1},
        {"Heading4", "x", StyleKind::Heading3},        {"X5", "heading 5", StyleKind::Heading3},
        {"Odd", "title", StyleKind::Title},            {"TITLE", nullptr, StyleKind::Title},
        {"Titel", "titel", StyleKind::Normal},         {"heading10", "x", StyleKind::Normal},
        {"heading10", "heading 10", StyleKind::Heading3}, {"Heading2", nullptr, StyleKind::Heading2},
    };
    for (const Case& c : cases) {
        Builder b;
        // A null name leaves the style undefined while the paragraph still refers to its id, so
        // the kind must then come from the id alone.
        if (c.name) b.add_style(c.id, c.name);
        PendingParagraph p = with_text("x");
        p.props.style_id = c.id;
        b.build(std::move(p));
        EXPECT_EQ(b.out[0]->format.style, c.expected) << c.id;
    }
}

// The paragraph names no style, so the chain starts at the default style: Child, then Base, then
// the document's run defaults. Right alignment comes from Child, hiding Base's Center, while the
// spacing of 200, size 28 and bold come from Base, and italic from the defaults.
TEST(BuildParagraphTest, InheritsThroughBasedOnAndDefaultStyle) {
    Builder b;
    ParaProps base_para;
    base_para.space_after = 200;
    base_para.alignment = Alignment::Center;
    RunProps base_run;
    base_run.size = 28;
    base_run.bold = true;
    b.add_style("Base", "base", std::nullopt, base_para, base_run);
    ParaProps child_para;
    child_para.alignment = Alignment::Right;
    RunProps child_run;
    child_run.font_name = "Arial";
    b.add_style("Child", "child", "Base", child_para, child_run);
    b.sheet.default_paragraph_style = "Child";
    b.sheet.default_run.italic = true;
    RunProps strong;
    // An explicit false differs from unset: it must switch off the bold inherited from Base. Run
    // "b" leaves bold unset and so stays bold.
    strong.bold = false;
    strong.underline = true;
    b.add_style("Strong", "strong", std::nullopt, {}, strong);

    PendingParagraph p;
    RunProps styled;
    styled.char_style_id = "Strong";
    p.items.emplace_back(text_item("a", styled));
    RunProps own;
    own.size = 10;
    p.items.emplace_back(text_item("b", own));
    b.build(std::move(p));
    const Paragraph& out = *b.out[0];
    EXPECT_EQ(out.format.alignment, Alignment::Right);
    EXPECT_EQ(out.format.space_after, 200);
    EXPECT_EQ(out.mark_format.size, 28);
    EXPECT_TRUE(out.mark_format.bold);
    EXPECT_TRUE(out.mark_format.italic);
    EXPECT_EQ(b.fonts.name_of(out.mark_format.font), "Arial");
    ASSERT_EQ(out.formats.size(), 2u);
    EXPECT_FALSE(out.formats[0].bold);
    EXPECT_TRUE(out.formats[0].underline);
    EXPECT_EQ(out.formats[1].size, 10);
    EXPECT_TRUE(out.formats[1].bold);
}

// The table style is a layer below the paragraph style. Both set space_after, so Normal's 160
// beats Grid's 0; only Grid sets space_before, so its 40 shows through.
TEST(BuildParagraphTest, TableStyleLiesUnderTheParagraphStyle) {
    Builder b;
    ParaProps table_para;
    table_para.space_after = 0;
    table_para.space_before = 40;
    b.add_style("Grid", "table grid", std::nullopt, table_para);
    ParaProps normal;
    normal.space_after = 160;
    b.add_style("Normal", "normal", std::nullopt, normal);
    b.sheet.default_paragraph_style = "Normal";
    b.build(with_text("in"), TableCell{1, 0, 0, 1, VerticalMerge::None}, "Grid");
    // Without a cell the table style must be ignored even though it is passed, so space_before
    // returns to 0.
    b.build(with_text("out"), std::nullopt, "Grid");
    EXPECT_EQ(b.out[0]->format.space_after, 160);
    EXPECT_EQ(b.out[0]->format.space_before, 40);
    EXPECT_EQ(b.out[1]->format.space_before, 0);
}

// A style based on itself would make the walk endless, so the chain is cut at 17 entries, here the
// same style repeated. The kind is still found from the name.
TEST(BuildParagraphTest, SelfBasedStyleEndsAfterSeventeen) {
    Builder b;
    b.add_style("Loop", "heading 2", "Loop");
    EXPECT_EQ(style_chain(b.sheet, std::string("Loop")).size(), 17u);
    PendingParagraph p = with_text("x");
    p.props.style_id = "Loop";
    b.build(std::move(p));
    EXPECT_EQ(b.out[0]->format.style, StyleKind::Heading2);
}

TEST(BuildParagraphTest, LineSpacingIn240ths) {
    struct Case {
        uint16_t value;
        bool auto_rule;
        uint16_t size;
        int16_t expected;
    };
    // An auto value is already in 240ths and is only clamped to 240..720. An exact value is
    // divided by the font's natural line height: 360 twips over 12 pt (size 24, 240 twips) would
    // be 360 by font size alone, but 307 is expected, so the natural line counts as about 1.17
    // times the size. Likewise 276 at 11 pt gives 257, and 100 falls below the floor and becomes
    // 240.
    const Case cases[] = {{276, true, 22, 276}, {120, true, 22, 240},  {1000, true, 22, 720},
                          {360, false, 24, 307}, {276, false, 22, 257}, {100, false, 22, 240}};
    for (const Case& c : cases) {
        Builder b;
        PendingParagraph p = with_text("x");
        p.props.line = LineRule{c.value, c.auto_rule};
        // The text run has no size of its own, so the size used for exact spacing is supplied
        // through the paragraph mark.
        p.mark.size = c.size;
        b.build(std::move(p));
        EXPECT_EQ(b.out[0]->format.line_spacing, c.expected) << c.value << " at " << c.size;
    }
}

TEST(BuildParagraphTest, ListKindsAndLevels) {
    struct Case {
        std::optional<uint32_t> num_id;
        std::optional<uint8_t> level;
        std::optional<int32_t> left;
        ListKind kind;
        uint8_t expected_level;
    };
    // Without a list marker, the level is the left indent divided by 720, rounded to nearest and
    // clamped to 0..8: 1079 gives 1, 1080 gives 2, -500 gives 0 and 9000 gives 8. If a markerless
    // list level has no indent, its level plus one is used, so 3 becomes 4, and 8 stays 8. An
    // unknown numId or level falls back to a bullet, but numId 0 means no list and drops the level
    // too.
    const Case cases[] = {
        {1, 0, std::nullopt, ListKind::Bullet, 0},       // bullet format
        {1, 1, std::nullopt, ListKind::Numbered, 1},     // decimal
        {1, 2, std::nullopt, ListKind::Numbered, 2},     // lowerRoman
        {1, 3, 1440, ListKind::None, 2},                 // "none": level from the indent
        {1, 3, std::nullopt, ListKind::None, 4},         // "none" without one: where item text stands
        {1, 6, std::nullopt, ListKind::None, 7},         // empty lvlText
        {1, 6, 720, ListKind::None, 1},                  // empty lvlText, own indent
        {1, 7, std::nullopt, ListKind::None, 8},         // a bullet whose lvlText is empty
        {1, 8, std::nullopt, ListKind::None, 8},         // the deepest level stays at 8
        {1, 5, std::nullopt, ListKind::Bullet, 5},       // level not defined
        {9, 4, std::nullopt, ListKind::Bullet, 4},       // numId not in the part
        {0, 4, std::nullopt, ListKind::None, 0},         // numId 0
        {std::nullopt, std::nullopt, 1079, ListKind::None, 1},
        {std::nullopt, std::nullopt, 1080, ListKind::None, 2},
        {std::nullopt, std::nullopt, -500, ListKind::None, 0},
        {std::nullopt, std::nullopt, 9000, ListKind::None, 8},
    };
    for (const Case& c : cases) {
        Builder b;
        // Lookup takes two steps: numId 1 leads to definition 10, and formats are keyed by that
        // definition and the level. Level 5 is deliberately left out, and level 7 has both a
        // bullet format and empty text, to show that the empty text wins.
        b.numbering.nums[1] = 10;
        b.numbering.level_formats[NumberingDefs::level_key(10, 0)] = "bullet";
        b.numbering.level_formats[NumberingDefs::level_key(10, 1)] = "decimal";
        b.numbering.level_formats[NumberingDefs::level_key(10, 2)] = "lowerRoman";
        b.numbering.level_formats[NumberingDefs::level_key(10, 3)] = "none";
        b.numbering.level_formats[NumberingDefs::level_key(10, 7)] = "bullet";
        for (uint8_t level : {6, 7, 8}) b.numbering.empty_level_texts.insert(NumberingDefs::level_key(10, level));
        PendingParagraph p = with_text("x");
        p.props.numbering_id = c.num_id;
        p.props.list_level = c.level;
        p.props.left_indent = c.left;
        b.build(std::move(p));
        // The 99 only marks an unset field in the failure message.
        EXPECT_EQ(b.out[0]->format.list_kind, c.kind) << c.num_id.value_or(99) << "/" << int(c.level.value_or(99));
        EXPECT_EQ(b.out[0]->format.list_level, c.expected_level);
    }
}

// Zero must be kept apart from unset. If it were treated as unset, the style's numId 2 would
// apply, and as an undefined number it would turn the paragraph into a bullet.
TEST(BuildParagraphTest, NumIdZeroOverridesTheStyleList) {
    Builder b;
    ParaProps listed;
    listed.numbering_id = 2;
    b.add_style("List", "list paragraph", std::nullopt, listed);
    PendingParagraph p = with_text("x");
    p.props.style_id = "List";
    p.props.numbering_id = 0;
    b.build(std::move(p));
    EXPECT_EQ(b.out[0]->format.list_kind, ListKind::None);
}

// With no theme names set, the major font falls back to Calibri Light and the minor one to
// Calibri. A run that names no font at all uses the theme's minor font, which is why Cambria is
// the only entry in the second part.
TEST(BuildParagraphTest, ThemeFontsAndFallbacks) {
    Builder b;
    PendingParagraph p;
    RunProps major;
    major.theme_font = ThemeFont::Major;
    p.items.emplace_back(text_item("a", major));
    RunProps minor;
    minor.theme_font = ThemeFont::Minor;
    p.items.emplace_back(text_item("b", minor));
    b.build(std::move(p));
    EXPECT_EQ(b.fonts.name_of(b.out[0]->formats[0].font), "Calibri Light");
    EXPECT_EQ(b.fonts.name_of(b.out[0]->formats[1].font), "Calibri");

    Builder t;
    t.theme.minor = "Cambria";
    t.build(with_text("c"));
    EXPECT_EQ(t.fonts.names, std::vector<std::string>{"Cambria"});
}

TEST(BuildParagraphTest, FullFontTableGivesIndexZero) {
    Builder b;
    // The names F0 to F255 fill the table and none equals "New", so the lookup misses and nothing
    // can be added. The run then gets index 0 and the table must not grow.
    for (int i = 0; i < 256; ++i) b.fonts.names.push_back("F" + std::to_string(i));
    RunProps run;
    run.font_name = "New";
    PendingParagraph p;
    p.items.emplace_back(text_item("x", run));
    b.build(std::move(p));
    EXPECT_EQ(b.out[0]->formats[0].font, 0);
    EXPECT_EQ(b.fonts.names.size(), 256u);
}

TEST(BuildParagraphTest, BreaksSplitTheParagraph) {
    RunProps bold;
    bold.bold = true;
    {
        Builder b;
        PendingParagraph p;
        p.items.emplace_back(text_item("a", bold));
        p.items.emplace_back(BreakItem{true});
        p.items.emplace_back(text_item("b"));
        EXPECT_EQ(b.build(std::move(p)), 2u);
        EXPECT_EQ(text_of(*b.out[0]), "a");
        EXPECT_FALSE(b.out[0]->format.page_break_before);
        EXPECT_EQ(text_of(*b.out[1]), "b");
        EXPECT_TRUE(b.out[1]->format.page_break_before);
        // The run before the break is the only bold input, so the second part's mark takes its
        // bold from there, although its own text "b" is not bold.
        EXPECT_TRUE(b.out[1]->mark_format.bold);
        EXPECT_NE(b.out[0]->para_id, b.out[1]->para_id);
    }
    {
        Builder b;
        PendingParagraph p = with_text("a");
        p.items.emplace_back(BreakItem{false});
        p.items.emplace_back(text_item("b"));
        // A break that is not a page break still splits the paragraph but leaves the page flag
        // unset.
        EXPECT_EQ(b.build(std::move(p)), 2u);
        EXPECT_FALSE(b.out[1]->format.page_break_before);
    }
    {
        Builder b;
        PendingParagraph p = with_text("a");
        p.items.emplace_back(BreakItem{true});
        // A trailing page break keeps an empty second paragraph, since something has to carry the
        // break.
        EXPECT_EQ(b.build(std::move(p)), 2u);
        EXPECT_TRUE(b.out[1]->empty());
    }
    {  // a page break inside a table only splits the cell's paragraph
        Builder b;
        PendingParagraph p = with_text("a");
        p.items.emplace_back(BreakItem{true});
        p.items.emplace_back(text_item("b"));
        b.build(std::move(p), TableCell{1, 0, 0, 1, VerticalMerge::None});
        EXPECT_FALSE(b.out[1]->format.page_break_before);
        EXPECT_TRUE(b.out[1]->table_cell.has_value());
    }
    {  // text is stripped of CR and LF
        Builder b;
        b.build(with_text("a\r\nb"));
        EXPECT_EQ(text_of(*b.out[0]), "ab");
    }
}

// v_align decides the treatment: an inline object becomes a paragraph of its own and splits the
// text around it, while a floating one is only listed by index in anchored and splits nothing.
TEST(BuildParagraphTest, InlineAndAnchoredObjects) {
    EmbeddedObject inline_object;
    inline_object.v_align = kAlignInline;
    EmbeddedObject floating;
    floating.v_align = 't';
    {
        Builder b;
        b.objects = {inline_object};
        PendingParagraph p = with_text("a");
        p.items.emplace_back(ObjectItem{0});
        p.items.emplace_back(text_item("b"));
        EXPECT_EQ(b.build(std::move(p)), 3u);
        EXPECT_EQ(text_of(*b.out[0]), "a");
        EXPECT_EQ(b.out[1]->inline_object, 0u);
        EXPECT_TRUE(b.out[1]->empty());
        EXPECT_EQ(text_of(*b.out[2]), "b");
    }
    {
        Builder b;
        b.objects = {inline_object};
        PendingParagraph p;
        p.props.page_break_before = true;
        p.items.emplace_back(ObjectItem{0});
        // No empty paragraphs are left around a lone object, so the result is 1, and the pending
        // paragraph's own page break moves to the object's paragraph.
        EXPECT_EQ(b.build(std::move(p)), 1u);
        EXPECT_EQ(b.out[0]->inline_object, 0u);
        EXPECT_TRUE(b.out[0]->format.page_break_before);
    }
    {  // an index past the list counts as inline
        Builder b;
        PendingParagraph p;
        p.items.emplace_back(ObjectItem{7});
        EXPECT_EQ(b.build(std::move(p)), 1u);
        EXPECT_EQ(b.out[0]->inline_object, 7u);
    }
    {
        Builder b;
        b.objects = {floating};
        PendingParagraph p = with_text("a");
        p.items.emplace_back(ObjectItem{0});
        EXPECT_EQ(b.build(std::move(p)), 1u);
        EXPECT_EQ(b.out[0]->anchored, std::vector<uint32_t>{0});
    }
    {  // a page break right before an inline object puts the object on the new page
        Builder b;
        b.objects = {inline_object};
        PendingParagraph p = with_text("a");
        p.items.emplace_back(BreakItem{true});
        p.items.emplace_back(ObjectItem{0});
        // The break and the object share one split. An empty paragraph between them would make
        // this 3 and could keep the page flag away from the object.
        EXPECT_EQ(b.build(std::move(p)), 2u);
        EXPECT_EQ(b.out[1]->inline_object, 0u);
        EXPECT_TRUE(b.out[1]->format.page_break_before);
    }
}

// The break takes effect after the paragraph that holds it, so build records it in carry and the
// next call applies it as a page break. Calls must therefore follow document order with the same
// flag. Unlike a page break item inside a cell, a carried break does set the flag on a cell's
// paragraph.
TEST(BuildParagraphTest, SectionBreakCarriesToTheNextParagraph) {
    Builder b;
    PendingParagraph first = with_text("a");
    first.section_break = true;
    b.build(std::move(first));
    EXPECT_TRUE(b.carry);
    // The table right after the break starts the new page.
    b.build(with_text("b"), TableCell{1, 0, 0, 1, VerticalMerge::None});
    EXPECT_TRUE(b.out[1]->format.page_break_before);
    PendingParagraph third = with_text("c");
    third.section_break = true;
    b.build(std::move(third));
    b.build(with_text("d"));
    EXPECT_FALSE(b.out[0]->format.page_break_before);
    EXPECT_TRUE(b.out[3]->format.page_break_before);
}

}  // namespace
}  // namespace quorvel
