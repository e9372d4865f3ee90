/*
 * Feeds small WordprocessingML fragments to the docx readers and pins what comes out, mostly for
 * missing, malformed or repeated input. The property tests call read_ppr_child and read_rpr_child
 * one element at a time on a struct that lives through the test, so a call that changes nothing
 * must leave the value set before it, and the order of the calls matters. The later tests pass
 * whole XML strings to the styles, numbering, theme, comments and settings readers and inspect the
 * returned structures. Several of those strings are cut off or contain duplicates on purpose.
 */
#include <gtest/gtest.h>

#include "docx/props.h"
#include "docx/styles.h"

namespace quorvel {
namespace {

TEST(ParaPropsTest, ReadsChildrenWithTheirFallbacks) {
    ParaProps p;
    // List levels are capped at 8, so 12 is stored as 8.
    read_ppr_child(p, "ilvl", " w:val=\"12\"");
    EXPECT_EQ(p.list_level, 8);
    // An unreadable level clears the field; the 8 from the call before must not survive.
    read_ppr_child(p, "ilvl", " w:val=\"x\"");
    EXPECT_FALSE(p.list_level);
    read_ppr_child(p, "jc", " w:val=\"end\"");
    EXPECT_EQ(p.alignment, Alignment::Right);
    read_ppr_child(p, "jc", " w:val=\"thaiDistribute\"");
    EXPECT_EQ(p.alignment, Alignment::Justify);
    // Without w:val the alignment must still be the Justify set just before.
    read_ppr_child(p, "jc", "");
    EXPECT_EQ(p.alignment, Alignment::Justify);
    read_ppr_child(p, "jc", " w:val=\"start\"");
    EXPECT_EQ(p.alignment, Alignment::Left);
    // A w:left that does not parse falls through to w:start, so 720 comes from the second
    // attribute.
    read_ppr_child(p, "ind", " w:left=\"bad\" w:start=\"720\"");
    EXPECT_EQ(p.left_indent, 720);
    // An element with only w:hanging must not reset the left indent to 0 or empty.
    read_ppr_child(p, "ind", " w:hanging=\"360\"");
    EXPECT_EQ(p.left_indent, 720);
    // The flag in LineRule is false for "exact" and true when w:lineRule is absent, as in the
    // second spacing call. With the flag true, 276 is in 240ths of a line: 276 / 240 = 1.15 lines.
    read_ppr_child(p, "spacing", " w:after=\"200\" w:line=\"360\" w:lineRule=\"exact\"");
    EXPECT_FALSE(p.space_before);
    EXPECT_EQ(p.space_after, 200);
    EXPECT_EQ(p.line, (LineRule{360, false}));
    read_ppr_child(p, "spacing", " w:line=\"276\"");
    EXPECT_EQ(p.line, (LineRule{276, true}));
    read_ppr_child(p, "numId", " w:val=\"3\"");
    EXPECT_EQ(p.numbering_id, 3u);
    // Unlike jc, a numId without a value clears what was there.
    read_ppr_child(p, "numId", "");
    EXPECT_FALSE(p.numbering_id);
    read_ppr_child(p, "pStyle", " w:val=\"Heading1\"");
    EXPECT_EQ(p.style_id, "Heading1");
    // An on/off element is true by its mere presence. An explicit "false" is stored as false
    // rather than as empty, which keeps "switched off" distinct from "not mentioned".
    read_ppr_child(p, "pageBreakBefore", "");
    EXPECT_EQ(p.page_break_before, true);
    read_ppr_child(p, "pageBreakBefore", " w:val=\"false\"");
    EXPECT_EQ(p.page_break_before, false);
}

TEST(RunPropsTest, SizeColourAndToggles) {
    RunProps r;
    // Sizes are half-points, held between 2 and 3276: 1 is raised to 2 and 5000 is lowered to
    // 3276. An unreadable size keeps the previous one.
    read_rpr_child(r, "sz", " w:val=\"1\"");
    EXPECT_EQ(r.size, 2);
    read_rpr_child(r, "sz", " w:val=\"5000\"");
    EXPECT_EQ(r.size, 3276);
    read_rpr_child(r, "sz", " w:val=\"x\"");
    EXPECT_EQ(r.size, 3276);
    read_rpr_child(r, "color", " w:val=\"2F5496\"");
    EXPECT_EQ(r.color, std::optional<Rgb>(Rgb{0x2F, 0x54, 0x96}));
    // The colour is an optional inside an optional. The outer one says that a colour was given,
    // and an empty inner one stands for "auto", so the outer must be checked before it is
    // dereferenced.
    read_rpr_child(r, "color", " w:val=\"auto\"");
    ASSERT_TRUE(r.color.has_value());
    EXPECT_FALSE(r.color->has_value());
    // Underline is kept as on or off: "none" is off, and "double" counts as on.
    read_rpr_child(r, "u", " w:val=\"none\"");
    EXPECT_EQ(r.underline, false);
    read_rpr_child(r, "u", " w:val=\"double\"");
    EXPECT_EQ(r.underline, true);
    // Double strike sets the same flag as a plain strike would.
    read_rpr_child(r, "dstrike", "");
    EXPECT_EQ(r.strike, true);
    read_rpr_child(r, "b", " w:val=\"0\"");
    EXPECT_EQ(r.bold, false);
    read_rpr_child(r, "rStyle", " w:val=\"Strong\"");
    EXPECT_EQ(r.char_style_id, "Strong");
}

TEST(RunPropsTest, HighlightAndShading) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> children;
        // An empty outer optional means nothing was set; an outer one holding an empty inner one
        // means "explicitly no highlight".
        std::optional<std::optional<Rgb>> expected;
    };
    const Rgb yellow{0xFF, 0xFF, 0x00};
    // The colour name matches regardless of case, and an unknown name reads as no highlight. A
    // fill of "auto" sets nothing. The last two cases give the same pair of elements in both
    // orders: the highlight wins over the shading whichever comes first.
    const Case cases[] = {
        {{{"highlight", " w:val=\"Yellow\""}}, std::optional<Rgb>(yellow)},
        {{{"highlight", " w:val=\"none\""}}, std::optional<Rgb>()},
        {{{"highlight", " w:val=\"darkYellowish12345\""}}, std::optional<Rgb>()},
        {{{"shd", " w:fill=\"FFFF00\""}}, std::optional<Rgb>(yellow)},
        {{{"shd", " w:fill=\"auto\""}}, std::nullopt},
        {{{"highlight", " w:val=\"red\""}, {"shd", " w:fill=\"FFFF00\""}}, std::optional<Rgb>(Rgb{0xFF, 0, 0})},
        {{{"shd", " w:fill=\"FFFF00\""}, {"highlight", " w:val=\"lightGray\""}},
         std::optional<Rgb>(Rgb{0xC0, 0xC0, 0xC0})},
    };
    for (const Case& c : cases) {
        RunProps r;
        for (const auto& [name, attrs] : c.children) read_rpr_child(r, name, attrs);
        EXPECT_EQ(r.highlight, c.expected) << c.children.front().first << c.children.front().second;
    }
}

TEST(RunPropsTest, FontsNameWinsOverTheme) {
    RunProps r;
    read_rpr_child(r, "rFonts", " w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"");
    EXPECT_EQ(r.font_name, "Arial");
    EXPECT_FALSE(r.theme_font);
    // Name and theme font exclude each other here: reading a theme font drops the name "Arial".
    // The script suffix is ignored, so majorBidi is Major.
    read_rpr_child(r, "rFonts", " w:hAnsiTheme=\"majorBidi\"");
    EXPECT_EQ(r.theme_font, ThemeFont::Major);
    EXPECT_FALSE(r.font_name);
    // A theme value that does not begin with "major" falls back to Minor, even the near miss
    // "majo".
    read_rpr_child(r, "rFonts", " w:asciiTheme=\"majo\"");
    EXPECT_EQ(r.theme_font, ThemeFont::Minor);
    // An east Asian font alone leaves the earlier choice in place.
    read_rpr_child(r, "rFonts", " w:eastAsia=\"SimSun\"");
    EXPECT_EQ(r.theme_font, ThemeFont::Minor);
    read_rpr_child(r, "rFonts", " w:hAnsi=\"Georgia\"");
    EXPECT_EQ(r.font_name, "Georgia");
}

// One sheet with several traps: a leading byte order mark, bold inside the paragraph defaults, a
// character style flagged as default, two styles with one id, and a last style whose closing tag
// never comes.
const char* const kStyles =
    "\xEF\xBB\xBF<w:styles xmlns:w=\"x\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"100\"/><w:rPr><w:b/></w:rPr></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
    "<w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"Heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"4\"/></w:numPr><w:jc w:val=\"center\"/></w:pPr>"
    "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:style>"
    "<w:style w:styleId=\"Dup\"><w:name w:val=\"first\"/></w:style>"
    "<w:style w:styleId=\"Dup\"><w:name w:val=\"Second\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Broken\"><w:name w:val=\"lost\"/>";

TEST(StylesReaderTest, StylesDefaultsAndNumberingProperties) {
    const StyleSheet s = read_styles(kStyles);
    // Strong carries w:default="1" too and comes later, but as a character style it must not
    // replace Normal here.
    EXPECT_EQ(s.default_paragraph_style, "Normal");
    EXPECT_EQ(s.default_run.size, 24);
    EXPECT_EQ(s.default_para.space_after, 100);
    EXPECT_FALSE(s.default_run.bold);  // rPr inside pPrDefault is not read
    ASSERT_TRUE(s.styles.contains("Strong"));
    EXPECT_EQ(s.styles.at("Strong").run.bold, true);
    const StyleDef& h1 = s.styles.at("H1");
    // Style names are lowercased on reading, while ids such as "Normal" keep their case.
    EXPECT_EQ(h1.name, "heading 1");
    EXPECT_EQ(h1.based_on, "Normal");
    EXPECT_EQ(h1.para.list_level, 2);
    EXPECT_EQ(h1.para.numbering_id, 4u);
    EXPECT_EQ(h1.para.alignment, Alignment::Center);
    EXPECT_EQ(h1.run.color, std::optional<Rgb>(Rgb{0xFF, 0, 0}));
    // For a repeated id the later definition wins: "Second" replaces "first".
    EXPECT_EQ(s.styles.at("Dup").name, "second");
    // A style that is still open when the input ends is not stored, while the ones completed
    // before it are.
    EXPECT_FALSE(s.styles.contains("Broken"));
}

TEST(StylesReaderTest, DefaultWithoutStyleIdIsEmptyText) {
    // The style has no w:type and still becomes the default paragraph style. A missing w:styleId
    // gives an empty key instead of dropping the style.
    const StyleSheet s = read_styles("<w:styles><w:style w:default=\"true\"><w:name/></w:style></w:styles>");
    EXPECT_EQ(s.default_paragraph_style, "");
    ASSERT_TRUE(s.styles.contains(""));
    EXPECT_EQ(s.styles.at("").name, "");
}

TEST(NumberingReaderTest, MapsNumsAndLevelFormats) {
    const NumberingDefs n = read_numbering(
        "<w:numbering><w:abstractNum w:abstractNumId=\"7\">"
        "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl>"
        "<w:lvl><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"7\"/></w:num>"
        "<w:num w:numId=\"x\"><w:abstractNumId w:val=\"9\"/></w:num></w:numbering>");
    // The num whose id is "x" cannot be keyed and is dropped, leaving only 3 -> 7.
    EXPECT_EQ(n.nums.size(), 1u);
    EXPECT_EQ(n.nums.at(3), 7u);
    ASSERT_NE(n.level_format(7, 0), nullptr);
    EXPECT_EQ(*n.level_format(7, 0), "bullet");
    // A level without ilvl has no known level, so its numFmt is not recorded.
    EXPECT_EQ(*n.level_format(7, 1), "lowerRoman");
    // The count alone would not catch a carried-over level: had the third w:lvl reused level 1,
    // there would still be two entries, but "lowerRoman" would have become "decimal".
    EXPECT_EQ(n.level_formats.size(), 2u);
}

TEST(NumberingReaderTest, LevelWithoutIlvlAtStartRecordsNothing) {
    // A missing w:ilvl must not be taken as level 0 either.
    const NumberingDefs n = read_numbering(
        "<w:numbering><w:abstractNum w:abstractNumId=\"1\"><w:lvl><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "</w:abstractNum></w:numbering>");
    EXPECT_TRUE(n.level_formats.empty());
}

TEST(ThemeReaderTest, FirstNonEmptyLatinOfEachCollection) {
    const ThemeFonts t = read_theme(
        "<a:theme><a:fontScheme><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:latin typeface=\"X\"/>"
        "</a:majorFont><a:minorFont><a:latin typeface=\"\"/><a:ea typeface=\"Y\"/></a:minorFont></a:fontScheme>"
        "</a:theme>");
    // The second latin font "X" is ignored. For the minor collection an empty typeface counts as
    // absent, and the a:ea font is no substitute.
    EXPECT_EQ(t.major, "Calibri Light");
    EXPECT_FALSE(t.minor);
}

TEST(CommentsReaderTest, ParagraphLinesAndDuplicateIds) {
    const auto raw = read_comments(
        "<w:comments><w:comment w:id=\"0\" w:author=\"A\" w:initials=\"a\" w:date=\"d\">"
        "<w:p><w:r><w:t>First</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">Second  </w:t></w:r></w:p>"
        "</w:comment><w:comment w:id=\"5\"><w:p><w:r><w:t> lead</w:t></w:r></w:p></w:comment>"
        "<w:comment w:id=\"5\"/></w:comments>");
    ASSERT_EQ(raw.size(), 3u);
    // Paragraphs are joined by a newline, and trailing spaces go even under xml:space="preserve".
    // Leading spaces stay, as " lead" shows.
    EXPECT_EQ(raw[0].text, "First\nSecond");
    EXPECT_EQ(raw[0].author, "A");
    EXPECT_EQ(raw[1].text, " lead");
    EXPECT_EQ(raw[1].author, "");
    // The map leads from the id in the file to the position in raw. Id "5" stands at positions 1
    // and 2, and the later one wins.
    const CommentIdMap ids = comment_id_map(raw);
    EXPECT_EQ(ids.at("0"), 0);
    EXPECT_EQ(ids.at("5"), 2);
    // Keys here are positions, not file ids, so both comments with id "5" keep an entry.
    const auto map = comments_map(raw);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(0), (Comment{"A", "a", "d", "First\nSecond"}));
}

TEST(CommentsReaderTest, ErrorKeepsWhatWasRead) {
    // The input breaks off inside a tag. Unlike an unfinished style, the open comment is kept with
    // the text gathered so far.
    const auto raw = read_comments("<w:comments><w:comment w:id=\"1\"><w:p><w:r><w:t>Half</w:t><w:r");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].text, "Half");
}

TEST(SettingsTest, EvenAndOddHeaders) {
    // Presence switches the setting on, and w:val="0" in double quotes switches it off. The value
    // "false" and the single-quoted '0' both read as on, unlike the on/off elements of paragraphs
    // and runs.
    EXPECT_TRUE(settings_even_odd("<w:settings><w:evenAndOddHeaders/></w:settings>"));
    EXPECT_FALSE(settings_even_odd("<w:settings><w:evenAndOddHeaders w:val=\"0\"/></w:settings>"));
    EXPECT_TRUE(settings_even_odd("<w:settings><w:evenAndOddHeaders w:val=\"false\"/></w:settings>"));
    EXPECT_TRUE(settings_even_odd("<w:settings><w:evenAndOddHeaders w:val='0'/></w:settings>"));
    EXPECT_FALSE(settings_even_odd("<w:settings/>"));
}

}  // namespace
}  // namespace quorvel
