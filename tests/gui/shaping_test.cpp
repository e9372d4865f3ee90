#include "gui/shaping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/utf8.h"
#include "gui/font_test_files.h"
#include "only_cpus.h"
#include "platform/usable_cpus.h"

namespace quorvel {
namespace {

using test::kCarlito;
using test::kDejaVuSans;
using test::kDejaVuSerif;

// gtest builds a new fixture for each test, so the registry and the family handles start fresh and
// a test may add or redefine families without touching the others.
class ShapingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip inside SetUp also keeps the test body from running, so a machine without the
        // fonts reports skipped tests, not failures.
        if (!test::fonts_present({kCarlito, kDejaVuSans, kDejaVuSerif})) GTEST_SKIP() << "test fonts not installed";
        ASSERT_TRUE(reg.add_font_data("Carlito", test::read_font(kCarlito)));
        ASSERT_TRUE(reg.add_font_data("DejaVu Sans", test::read_font(kDejaVuSans)));
        ASSERT_TRUE(reg.add_font_data("DejaVu Serif", test::read_font(kDejaVuSerif)));
        // The handle is not kept because a test reaches this family indirectly: an unknown family
        // handle must resolve to it, and so to DejaVu Sans.
        reg.set_family("proportional", {"DejaVu Sans"});
        // Order matters in a family: Carlito is tried first and DejaVu Sans supplies what it
        // lacks. The next family leaves out the second face, so a character Carlito lacks has to
        // end as the missing-glyph box.
        carlito = reg.set_family("Carlito#0", {"Carlito", "DejaVu Sans"});
        carlito_only = reg.set_family("Carlito only", {"Carlito"});
        serif = reg.set_family("Serif", {"DejaVu Serif"});
    }

    TextStyle style(FontFamily f, float px = 16.0f) const {
        TextStyle s;
        s.family = f;
        s.size_px = px;
        return s;
    }

    ShapeRequest request(const std::string& text, FontFamily f, float px = 16.0f) const {
        ShapeRequest r;
        r.text = text;
        // Section ranges are byte offsets, not code points, and this one ends at the size of the
        // text given here. A test that later replaces r.text has to set byte_end again, or the
        // section would still have the old length.
        r.sections.push_back(TextSection{0, text.size(), style(f, px)});
        return r;
    }

    // Width of the text on one unbounded row.
    float width_of(const std::string& text, FontFamily f, float px = 16.0f) const {
        // No wrap width is set, so text without newlines stays on row 0. Spaces at the end of the
        // text are not part of the result, because a row's width leaves them out.
        auto g = shape(reg, request(text, f, px));
        return g->rows[0].width;
    }

    // Rebuilds a row's text from the characters stored in its glyph entries. Break spaces and
    // newlines have entries too, so they appear in the result and the expected strings must
    // include them.
    std::string row_text(const Galley& g, size_t r) const {
        CodePoints cps;
        for (const Glyph& gl : g.row_glyphs(r)) cps.push_back(gl.chr);
        return code_points_to_utf8(cps);
    }

    // Rows contiguous from glyph 0, stacked from y 0, glyph x increasing by the advances.
    void expect_well_formed(const Galley& g, size_t code_points) const {
        // The loop reads nothing from an empty galley, so without this check missing rows would
        // show up only as a wrong count at the end.
        ASSERT_FALSE(g.rows.empty());
        EXPECT_EQ(g.glyphs.size(), code_points);
        size_t next = 0;
        float top = 0;
        for (size_t r = 0; r < g.rows.size(); ++r) {
            const GalleyRow& row = g.rows[r];
            // The counter sums the glyph counts of the rows before this one, so a gap or an
            // overlap between two rows shows up at the first row that is off.
            EXPECT_EQ(row.glyph_start, next) << "row " << r;
            EXPECT_FLOAT_EQ(row.top, top) << "row " << r;
            EXPECT_GE(row.baseline, row.top);
            EXPECT_GE(row.bottom, row.baseline);
            // Starting from the row's own left edge makes the check hold for all alignments. Since
            // x then grows by the advances alone, space added by justification has to be stored in
            // the advances as well.
            float x = row.left;
            for (const Glyph& gl : g.row_glyphs(r)) {
                EXPECT_NEAR(gl.x, x, 1e-3);
                EXPECT_FLOAT_EQ(gl.baseline, row.baseline);
                x += gl.advance;
            }
            next += row.glyph_count;
            top = row.bottom;
        }
        // The rows together must account for all entries. With a wrap bug that drops the break
        // space, each row could look right and this sum would still come out short.
        EXPECT_EQ(next, code_points);
    }

    FontRegistry reg;
    FontFamily carlito, carlito_only, serif;
};

TEST_F(ShapingTest, OneEntryPerCodePointIncludingTabsPrivateUseAndMissingGlyphs) {
    // Tab, the page-number characters, a glyph no face has, an astral character and a combining mark.
    const std::string text = "Ab\tc\uE000\uE001 x\u0301 \U0001D11E\U000E0100z\U0010FFFD";
    const size_t n = utf8_to_code_points(text).size();
    // The family with a fallback and the one without take different paths for the characters
    // Carlito lacks, and both must keep the one-to-one count.
    for (FontFamily f : {carlito, carlito_only}) {
        auto g = shape(reg, request(text, f));
        expect_well_formed(*g, n);
        for (const Glyph& gl : g->glyphs) {
            EXPECT_GT(gl.height, 0.0f);
            // Zero is allowed for the advance, since a combining mark may take no room of its own.
            // The height must be positive even then.
            EXPECT_GE(gl.advance, 0.0f);
        }
    }
    auto g = shape(reg, request("a\tb", carlito));
    // The width of a space is taken as the difference between "a b" and "ab", because measuring "
    // " alone would leave out the very space being measured.
    const float space = width_of("a b", carlito) - width_of("ab", carlito);
    // A tab is as wide as four spaces: if a space is 3.6 px wide, the tab advances 14.4 px.
    EXPECT_NEAR(g->glyphs[1].advance, 4 * space, 1e-3);
    EXPECT_EQ(g->glyphs[1].drawn_count, 0u);
    // A private-use character no face covers still takes room (the missing-glyph box).
    auto pua = shape(reg, request("\uE000", carlito_only));
    ASSERT_EQ(pua->glyphs.size(), 1u);
    EXPECT_GT(pua->glyphs[0].advance, 0.0f);
    ASSERT_EQ(pua->drawn.size(), 1u);
    // Glyph 0 is the missing-glyph box in OpenType and TrueType fonts, so this shows that no face
    // supplied the character.
    EXPECT_EQ(pua->drawn[0].glyph_id, 0u);
}

TEST_F(ShapingTest, WrapsAfterWhiteSpaceKeepingTheSpaceOnTheRow) {
    // One spare pixel keeps rounding from deciding whether "aaa bbb" fits.
    const float wrap = width_of("aaa bbb", carlito) + 1.0f;
    ShapeRequest r = request("aaa bbb ccc dd", carlito);
    r.wrap_width = wrap;
    auto g = shape(reg, r);
    // The count is 14 because the space at the break stays in the galley: 8 entries on the first
    // row and 6 on the second.
    expect_well_formed(*g, 14);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(row_text(*g, 0), "aaa bbb ");
    EXPECT_EQ(row_text(*g, 1), "ccc dd");
    // The row holds "aaa bbb " with its space, yet its width stays within the wrap because the
    // trailing space is not counted.
    EXPECT_LE(g->rows[0].width, wrap);
    // Trailing spaces hang past the wrap width instead of starting an empty row.
    r.text = "aaa bbb        ccc";
    // The new text is longer than the old one, so the section has to grow with it.
    r.sections[0].byte_end = r.text.size();
    g = shape(reg, r);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(row_text(*g, 0), "aaa bbb        ");
    EXPECT_EQ(row_text(*g, 1), "ccc");
    EXPECT_FLOAT_EQ(g->rows[1].top, g->rows[0].bottom);
}

TEST_F(ShapingTest, WordWiderThanTheRowBreaksBeforeTheOverflowingCharacter) {
    // Room for four letters of about this width and half a pixel more, so a fifth letter has to
    // overflow.
    const float wrap = width_of("abcd", carlito) + 0.5f;
    ShapeRequest r = request("xy abcdefghij", carlito);
    r.wrap_width = wrap;
    auto g = shape(reg, r);
    expect_well_formed(*g, 13);
    ASSERT_EQ(g->rows.size(), 4u);
    // The long word does not start in the room left after "xy ". It moves to a row of its own
    // first and is then cut into 4, 4 and 2 letters.
    EXPECT_EQ(row_text(*g, 0), "xy ");
    EXPECT_EQ(row_text(*g, 1), "abcd");
    EXPECT_EQ(row_text(*g, 2), "efgh");
    EXPECT_EQ(row_text(*g, 3), "ij");
    // A wrap narrower than one character still advances one character per row.
    r.wrap_width = 1.0f;
    g = shape(reg, r);
    EXPECT_EQ(g->rows.size(), 12u);  // "x", "y ", then one letter per row
    // A combining mark is never separated from its base.
    r.text = "e\u0301e\u0301e\u0301e\u0301";
    r.sections[0].byte_end = r.text.size();
    // The wrap fits two base-and-mark pairs. A row with an odd number of entries would mean that a
    // mark was parted from its base.
    r.wrap_width = width_of("e\u0301e\u0301", carlito) + 0.1f;
    g = shape(reg, r);
    for (const GalleyRow& row : g->rows) EXPECT_EQ(row.glyph_count % 2, 0u);
}

TEST_F(ShapingTest, NewlinesEndRowsAndEmptyTextGivesOneRowOfItsLineHeight) {
    auto g = shape(reg, request("ab\ncd\n", carlito));
    expect_well_formed(*g, 6);
    // The newline at the end of the text opens a third row with no entries, which gives a caret
    // after the last line a row to stand on. Each newline is itself an entry of the row it ends,
    // so the count is 4 letters + 2 newlines = 6.
    ASSERT_EQ(g->rows.size(), 3u);
    EXPECT_TRUE(g->rows[0].ends_with_newline);
    EXPECT_EQ(row_text(*g, 0), "ab\n");
    EXPECT_EQ(g->rows[2].glyph_count, 0u);
    // With no glyph to take a height from, the empty row gets its height from the style.
    EXPECT_FLOAT_EQ(g->rows[2].bottom - g->rows[2].top, row_height(reg, carlito, 16));

    // The section runs from byte 0 to byte 0, but its style still counts: the single row must have
    // the height of 20 px text and then follow the line height set below.
    ShapeRequest empty = request("", carlito, 20);
    g = shape(reg, empty);
    ASSERT_EQ(g->rows.size(), 1u);
    EXPECT_EQ(g->rows[0].glyph_count, 0u);
    EXPECT_FLOAT_EQ(g->height(), row_height(reg, carlito, 20));
    empty.sections[0].style.line_height = 37.5f;
    g = shape(reg, empty);
    EXPECT_FLOAT_EQ(g->height(), 37.5f);
    // No sections at all: the default style.
    g = shape(reg, ShapeRequest{});
    ASSERT_EQ(g->rows.size(), 1u);
    EXPECT_GT(g->height(), 0.0f);
}

TEST_F(ShapingTest, AlignmentPlacesRowsRelativeToTheOrigin) {
    // Pairs an alignment with the part of the row width that lies left of x 0. A row 60 px wide
    // starts at 0 when left-aligned, at -30 when centred and at -60 when right-aligned.
    struct Case {
        TextAlign align;
        float left_share;  // row.left = -width * share
    };
    for (const Case c : {Case{TextAlign::Left, 0.0f}, Case{TextAlign::Center, 0.5f}, Case{TextAlign::Right, 1.0f}}) {
        // The text ends in a space on purpose, so the last row also has trailing white space that
        // its width must leave out.
        ShapeRequest r = request("one two three four ", carlito);
        r.wrap_width = width_of("one two", carlito) + 2;
        r.align = c.align;
        auto g = shape(reg, r);
        expect_well_formed(*g, 19);
        for (const GalleyRow& row : g->rows) {
            // A width of 0 here would mean that the trailing space had been given a row of its
            // own.
            EXPECT_GT(row.width, 0.0f);
            EXPECT_NEAR(row.left, -row.width * c.left_share, 1e-3);
        }
        // Width leaves out the trailing space, so right-aligned text ends at the origin.
        EXPECT_NEAR(g->rows[0].width, width_of("one two", carlito), 1e-3);
        // An empty row starts at the origin whatever the alignment.
        r.text.clear();
        // The wrap width and the alignment stay set from above, so only the text is different in
        // this check.
        r.sections[0].byte_end = 0;
        EXPECT_FLOAT_EQ(shape(reg, r)->rows[0].left, 0.0f);
    }
}

TEST_F(ShapingTest, JustifyStretchesEveryRowButTheLast) {
    ShapeRequest r = request("aa bb cc dd ee ff gg", carlito);
    // The wrap leaves 6 px of slack beside three words, so the stretching is large enough to
    // measure.
    r.wrap_width = width_of("aa bb cc", carlito) + 6;
    r.justify = true;
    auto g = shape(reg, r);
    expect_well_formed(*g, 20);
    ASSERT_GE(g->rows.size(), 3u);
    // The last row is left out because it keeps its natural width, which is checked after the
    // loop.
    for (size_t i = 0; i + 1 < g->rows.size(); ++i) {
        auto glyphs = g->row_glyphs(i);
        // The last glyph is the breaking space; the one before it ends at the wrap width.
        const Glyph& last = glyphs[glyphs.size() - 2];
        EXPECT_NEAR(last.x + last.advance, r.wrap_width, 1e-2) << "row " << i;
    }
    EXPECT_NEAR(g->rows.back().width, width_of("gg", carlito), 1e-3);
    // Without justify the same rows are not stretched.
    r.justify = false;
    // Unstretched, the first row falls about 6 px short of the wrap, so the margin of 3 px tells
    // it clearly from a justified one.
    EXPECT_LT(shape(reg, r)->rows[0].width, r.wrap_width - 3);
}

TEST_F(ShapingTest, RowHeightsFollowFacesLineHeightsAndTheTallestGlyph) {
    // The sizes include a fractional one, so a height rounded to whole pixels in just one of the
    // two places would show.
    for (float px : {8.0f, 14.6667f, 22.0f}) {
        auto g = shape(reg, request("Hello", carlito, px));
        EXPECT_FLOAT_EQ(g->rows[0].bottom - g->rows[0].top, row_height(reg, carlito, px)) << px;
        EXPECT_FLOAT_EQ(g->glyphs[0].height, row_height(reg, carlito, px));
    }
    // A set line height makes the row that tall, the extra space above the text.
    ShapeRequest r = request("Hello", carlito, 16);
    const float natural = row_height(reg, carlito, 16);
    r.sections[0].style.line_height = natural * 1.15f;
    auto g = shape(reg, r);
    EXPECT_FLOAT_EQ(g->height(), natural * 1.15f);
    // With a natural height of 20 px the row becomes 23 px tall, and the extra 3 px push the
    // baseline down by that amount.
    EXPECT_NEAR(g->rows[0].baseline - g->rows[0].top, natural * 0.15f + g->glyphs[0].ascent, 1e-3);
    // Mixed sizes share one baseline; the row is as tall as the larger size's row.
    r = request("small", carlito, 10);
    r.text += "BIG";
    // "small" takes bytes 0 to 4 and "BIG" bytes 5 to 7, so entry 5 is the first of the larger
    // size.
    r.sections.push_back(TextSection{5, 8, style(carlito, 20)});
    g = shape(reg, r);
    EXPECT_FLOAT_EQ(g->glyphs[0].baseline, g->glyphs[5].baseline);
    EXPECT_NEAR(g->height(), row_height(reg, carlito, 20), 1e-3);
    // The ascent scales with the size: 20 px text rises twice as far above the baseline as 10 px
    // text.
    EXPECT_NEAR(g->glyphs[5].ascent, 2 * g->glyphs[0].ascent, 1e-3);
}

TEST_F(ShapingTest, FallbackFacesSupplyMissingCharactersWithTheirOwnMetrics) {
    auto deja = reg.font_data("DejaVu Sans");
    auto carl = reg.font_data("Carlito");
    // These two checks secure the premise. If Carlito had the check mark, no fallback would happen
    // and the comparisons below would prove nothing.
    ASSERT_FALSE(carl->covers(U'✔'));
    ASSERT_TRUE(deja->covers(U'✔'));
    auto g = shape(reg, request("a✔b", carlito, 20));
    ASSERT_EQ(g->glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(g->glyphs[0].ascent, carl->ascent(20));
    EXPECT_FLOAT_EQ(g->glyphs[1].ascent, deja->ascent(20));
    EXPECT_FLOAT_EQ(g->glyphs[1].height, deja->height(20));
    EXPECT_NE(g->glyphs[1].height, g->glyphs[0].height);
    ASSERT_EQ(g->glyphs[1].drawn_count, 1u);
    // A drawn glyph names its face by an index into the galley's own face list. Following that
    // link shows that the fallback face really supplied the glyph, not just its metrics.
    EXPECT_EQ(g->faces[g->drawn[g->glyphs[1].first_drawn].face], deja);
    EXPECT_NE(g->drawn[g->glyphs[1].first_drawn].glyph_id, 0u);
    // The row grows to hold both faces above and below the shared baseline.
    const float above = std::max(carl->ascent(20), deja->ascent(20));
    const float below = std::max(carl->height(20) - carl->ascent(20), deja->height(20) - deja->ascent(20));
    // The two sides of the baseline are maximised apart. Ascents of 15 and 19 with depths of 5 and
    // 4 give 19 + 5 = 24, more than either face needs alone.
    EXPECT_NEAR(g->height(), above + below, 1e-3);
    EXPECT_GT(g->height(), row_height(reg, carlito, 20));
    // An unknown family reads as the proportional one.
    auto unknown = shape(reg, request("a", FontFamily{999}, 20));
    // DejaVu Sans is the one face of the proportional family set up in the fixture, so its ascent
    // identifies the family that was used.
    EXPECT_FLOAT_EQ(unknown->glyphs[0].ascent, deja->ascent(20));
}

TEST_F(ShapingTest, LigaturesAndCombiningMarksKeepOneEntryPerCodePoint) {
    for (FontFamily f : {serif, carlito}) {
        auto g = shape(reg, request("fi", f, 30));
        ASSERT_EQ(g->glyphs.size(), 2u);
        // The entry checks below mean something only if the font did merge the two letters, so the
        // single drawn glyph is asserted first.
        ASSERT_EQ(g->drawn.size(), 1u) << "expected the fi ligature";
        EXPECT_EQ(g->glyphs[0].drawn_count, 1u);
        EXPECT_EQ(g->glyphs[1].drawn_count, 0u);
        // The ligature's advance is shared equally, so a caret can stand between the letters: one
        // 16 px wide gives 8 px to "f" and 8 px to "i". The first entry owns the drawn glyph and
        // the second draws nothing.
        EXPECT_FLOAT_EQ(g->glyphs[0].advance, g->glyphs[1].advance);
        EXPECT_GT(g->glyphs[0].advance, 0.0f);
        EXPECT_FLOAT_EQ(g->glyphs[1].x, g->glyphs[0].x + g->glyphs[0].advance);
    }
    auto g = shape(reg, request("e\u0301x", carlito, 30));
    ASSERT_EQ(g->glyphs.size(), 3u);
    EXPECT_EQ(g->drawn.size(), 3u);
    // Equal positions are accepted, because an entry with no advance leaves the next one at the
    // same x. Going backwards is not.
    EXPECT_LE(g->glyphs[0].x, g->glyphs[1].x);
    EXPECT_LE(g->glyphs[1].x, g->glyphs[2].x);
    EXPECT_EQ(g->glyphs[1].chr, 0x301u);
}

TEST_F(ShapingTest, SectionsCarryStylesAndGapsTakeTheNeighbouringStyle) {
    ShapeRequest r;
    r.text = "red blue";
    TextStyle red = style(carlito);
    red.color = rgba(255, 0, 0);
    TextStyle blue = style(carlito);
    blue.color = rgba(0, 0, 255);
    blue.underline = true;
    // Out of order, with a gap at byte 3.
    r.sections.push_back(TextSection{4, 8, blue});
    r.sections.push_back(TextSection{0, 3, red});
    auto g = shape(reg, r);
    ASSERT_EQ(g->glyphs.size(), 8u);
    // An entry's section number is an index into the galley's styles. Going through it keeps the
    // test independent of the order in which the galley stores them.
    EXPECT_EQ(g->styles[g->glyphs[0].section].color, rgba(255, 0, 0));
    // Entry 3 is the space in the gap between the two sections, and it takes the style of the
    // section before it.
    EXPECT_EQ(g->styles[g->glyphs[3].section].color, rgba(255, 0, 0));
    EXPECT_EQ(g->styles[g->glyphs[4].section].color, rgba(0, 0, 255));
    EXPECT_TRUE(g->styles[g->glyphs[7].section].underline);
    // A range past the end of the text is cut at the end.
    r.sections = {TextSection{0, 100, red}};
    EXPECT_EQ(shape(reg, r)->glyphs.size(), 8u);
}

TEST_F(ShapingTest, CachedWordsShapeLikeFreshOnesAtEverySize) {
    ShapeRequest r = request("Official waffle AVATAR, Tokyo. fi fi", carlito, 20);
    // Words left in the cache by earlier tests would make the first call a warm one too, and the
    // comparison would then prove nothing.
    clear_shaping_cache();
    auto cold = shape(reg, r);
    EXPECT_GT(shaping_cache_size(), 0u);
    auto warm = shape(reg, r);
    ASSERT_EQ(cold->glyphs.size(), warm->glyphs.size());
    ASSERT_EQ(cold->drawn.size(), warm->drawn.size());
    for (size_t i = 0; i < cold->glyphs.size(); ++i) {
        EXPECT_FLOAT_EQ(cold->glyphs[i].x, warm->glyphs[i].x);
        EXPECT_FLOAT_EQ(cold->glyphs[i].advance, warm->glyphs[i].advance);
    }
    for (size_t i = 0; i < cold->drawn.size(); ++i) EXPECT_EQ(cold->drawn[i].glyph_id, warm->drawn[i].glyph_id);
    // The same words at twice the size: every position doubles.
    r.sections[0].style.size_px = 40;
    // The cache is not cleared before the size changes, so words kept from the 20 px run may be
    // used here and must scale exactly.
    auto big = shape(reg, r);
    for (size_t i = 0; i < cold->glyphs.size(); ++i) EXPECT_NEAR(big->glyphs[i].x, 2 * cold->glyphs[i].x, 1e-3);
    // Kerning inside a word is kept: "AV" is narrower than "A" and "V" apart.
    EXPECT_LT(width_of("AV", carlito), width_of("A", carlito) + width_of("V", carlito));
}

TEST(FontRegistryTest, RejectsUnreadableDataAndKeepsHandlesWhenRedefined) {
    FontRegistry reg;
    // The data is not empty but has no valid font structure, so it has to be refused by parsing
    // and not by a size check.
    auto junk = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(1000, 0x41));
    EXPECT_FALSE(reg.add_font_data("junk", junk));
    EXPECT_FALSE(reg.add_font_data("none", nullptr));
    EXPECT_FALSE(reg.has_font_data("junk"));
    const FontFamily a = reg.set_family("A", {"junk"});
    // Handles are kept inside styles, so redefining a family must change its faces and leave the
    // handle as it was.
    EXPECT_EQ(reg.set_family("A", {"other"}), a);
    EXPECT_EQ(reg.find_family("A"), a);
    EXPECT_FALSE(reg.find_family("B"));
    // With no faces at all, shaping still gives rows with a height.
    TextStyle st;
    st.family = a;
    auto g = shape(reg, ShapeRequest{"ab", {TextSection{0, 2, st}}});
    ASSERT_EQ(g->glyphs.size(), 2u);
    EXPECT_GT(g->height(), 0.0f);
    // The style sets no size, so 14 here is the default size of TextStyle and has to change along
    // with it.
    EXPECT_FLOAT_EQ(g->height(), row_height(reg, a, 14.0f));
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Enough text for the worker pool: every result equals the galley shape() makes, in order.
TEST(ShapeMany, WorkerThreadsGiveTheGalleysOfShapingOneByOne) {
    FontRegistry::global().add_default_fonts();
    std::vector<ShapeRequest> requests;
    for (int i = 0; i < 240; ++i) {
        ShapeRequest r;
        for (int w = 0; w < 80; ++w) r.text += "word" + std::to_string((i * 7 + w) % 97) + (w % 9 ? " " : "\xC3\xA9 ");
        const size_t half = r.text.size() / 2;
        TextStyle a;
        a.size_px = 12.0f + static_cast<float>(i % 5);
        TextStyle b = a;
        b.family = FontFamily::monospace();
        r.sections = {TextSection{0, half, a}, TextSection{half, r.text.size(), b}};
        r.wrap_width = 200.0f + static_cast<float>(i % 7) * 40.0f;
        r.justify = i % 3 == 0;
        requests.push_back(std::move(r));
    }
    // As many threads as the machine gives, and forced counts, so the pool runs on any machine.
    for (unsigned workers : {0u, 2u, 5u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        clear_shaping_cache();
        const std::vector<GalleyRef> many = shape_many(requests, workers);
        ASSERT_EQ(many.size(), requests.size());
        for (size_t i = 0; i < requests.size(); ++i) {
            const GalleyRef one = shape(requests[i]);
            const Galley& a = *many[i];
            const Galley& b = *one;
            ASSERT_EQ(a.rows.size(), b.rows.size()) << i;
            for (size_t r = 0; r < a.rows.size(); ++r) {
                EXPECT_EQ(a.rows[r].glyph_count, b.rows[r].glyph_count) << i;
                EXPECT_EQ(a.rows[r].bottom, b.rows[r].bottom) << i;
            }
            ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << i;
            for (size_t k = 0; k < a.glyphs.size(); ++k) {
                EXPECT_EQ(a.glyphs[k].chr, b.glyphs[k].chr) << i;
                EXPECT_EQ(a.glyphs[k].x, b.glyphs[k].x) << i;
                EXPECT_EQ(a.glyphs[k].face, b.glyphs[k].face) << i;
            }
            ASSERT_EQ(a.drawn.size(), b.drawn.size()) << i;
            for (size_t k = 0; k < a.drawn.size(); ++k) {
                EXPECT_EQ(a.drawn[k].glyph_id, b.drawn[k].glyph_id) << i;
                EXPECT_EQ(a.drawn[k].x, b.drawn[k].x) << i;
            }
            EXPECT_EQ(a.faces, b.faces) << i;
        }
    }
}


// A galley shaped without its drawn glyphs gets them, equal to keeping them, when it is painted.
TEST(ShapeMany, GlyphsAreMadeAgainForPaintingAndMeasuring) {
    FontRegistry::global().add_default_fonts();
    ShapeRequest r;
    r.text = "Drawn glyphs are made again \xC3\xA9t\xC3\xA9 when a page is painted.";
    r.sections.push_back(TextSection{0, r.text.size(), TextStyle{}});
    r.wrap_width = 120.0f;
    const GalleyRef kept = shape(r);
    r.keep_drawn = false;
    const GalleyRef lean = shape(r);
    // Off screen only the rows stay, and they are the same rows.
    EXPECT_TRUE(lean->drawn.empty());
    EXPECT_TRUE(lean->glyphs.empty());
    // Clearing a vector keeps its memory, so the capacity is what shows that the memory was
    // released.
    EXPECT_EQ(lean->glyphs.capacity(), 0u) << "their memory is given back";
    ASSERT_EQ(lean->rows.size(), kept->rows.size());
    for (size_t row = 0; row < kept->rows.size(); ++row) {
        EXPECT_EQ(lean->rows[row].glyph_start, kept->rows[row].glyph_start);
        // The rows still tell which entries they had, although the entries are gone. Reading a
        // row's glyphs must therefore give an empty range and not one past the end of the list.
        EXPECT_EQ(lean->rows[row].glyph_count, kept->rows[row].glyph_count);
        EXPECT_EQ(lean->rows[row].baseline, kept->rows[row].baseline);
        EXPECT_EQ(lean->rows[row].width, kept->rows[row].width);
        EXPECT_TRUE(lean->row_glyphs(row).empty());
    }
    EXPECT_EQ(lean->min_x, kept->min_x);
    EXPECT_EQ(lean->max_x, kept->max_x);

    const GalleyRef painted = drawable(lean);
    ASSERT_EQ(painted->glyphs.size(), kept->glyphs.size());
    for (size_t k = 0; k < kept->glyphs.size(); ++k) {
        EXPECT_EQ(painted->glyphs[k].x, kept->glyphs[k].x);
        EXPECT_EQ(painted->glyphs[k].baseline, kept->glyphs[k].baseline);
        // The links from entries to drawn glyphs must match too, since they index the list
        // compared next.
        EXPECT_EQ(painted->glyphs[k].first_drawn, kept->glyphs[k].first_drawn);
        EXPECT_EQ(painted->glyphs[k].drawn_count, kept->glyphs[k].drawn_count);
    }
    ASSERT_EQ(painted->drawn.size(), kept->drawn.size());
    for (size_t k = 0; k < kept->drawn.size(); ++k) {
        EXPECT_EQ(painted->drawn[k].glyph_id, kept->drawn[k].glyph_id);
        EXPECT_EQ(painted->drawn[k].x, kept->drawn[k].x);
        EXPECT_EQ(painted->drawn[k].y, kept->drawn[k].y);
    }
    // The first result is still held here, and asking again must return that same object instead
    // of shaping a second time.
    EXPECT_EQ(drawable(lean).get(), painted.get()) << "shaped once while it is painted";
    // A galley that kept its glyphs needs no work and comes back itself.
    EXPECT_EQ(drawable(kept).get(), kept.get());
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A request made or shaped on a worker that throws sends the exception to the caller once the
// other workers are back, instead of ending the process.
TEST(ShapeMany, AnExceptionOnAWorkerLeavesThroughTheCaller) {
    FontRegistry::global().add_default_fonts();
    const auto make = [](size_t i, unsigned worker) {
        if (worker != 0) throw std::bad_alloc();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ShapeRequest r;
        r.text = "request " + std::to_string(i);
        r.sections.push_back(TextSection{0, r.text.size(), TextStyle{}});
        return r;
    };
    EXPECT_THROW(shape_made(64, 4, make), std::bad_alloc);
    // The caller's own failure waits for the workers too.
    const auto caller_fails = [&](size_t i, unsigned worker) {
        if (worker == 0) throw std::runtime_error("caller");
        return make(i, 0);
    };
    EXPECT_THROW(shape_made(64, 4, caller_fails), std::runtime_error);
    // A batch after them is whole.
    const std::vector<GalleyRef> after = shape_made(64, 4, [&](size_t i, unsigned) { return make(i, 0); });
    ASSERT_EQ(after.size(), 64u);
    for (const GalleyRef& g : after) EXPECT_TRUE(g);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

GalleyRef lean_galley(const std::string& text) {
    ShapeRequest r;
    r.text = text;
    r.sections.push_back(TextSection{0, r.text.size(), TextStyle{}});
    r.wrap_width = 200.0f;
    r.keep_drawn = false;
    return shape(r);
}

// Glyphs made again for painting stay while their galley lives and go with it: at once when
// asked (a tab closed), and by themselves as new ones come.
TEST(ShapeMany, GlyphsMadeAgainGoWithTheirGalley) {
    FontRegistry::global().add_default_fonts();
    const size_t before = drawable_cache_size();
    std::vector<GalleyRef> lean;
    std::vector<const Galley*> painted;
    for (int i = 0; i < 10; ++i) {
        lean.push_back(lean_galley("paragraph " + std::to_string(i) + " of a closed tab"));
        painted.push_back(drawable(lean.back()).get());
    }
    EXPECT_EQ(drawable_cache_size(), before + 10);
    const GalleyRef kept = lean.front();
    lean.clear();
    forget_unused_drawables();
    EXPECT_EQ(drawable_cache_size(), before + 1) << "only the live galley's glyphs stay";
    EXPECT_EQ(drawable(kept).get(), painted.front()) << "and are not made again";

    // Paragraphs edited one after another: each old galley dies as the new one is painted.
    for (int i = 0; i < 1000; ++i) drawable(lean_galley("an edited paragraph, version " + std::to_string(i)));
    EXPECT_LE(drawable_cache_size(), before + 100) << "dead galleys' glyphs pile up";
    EXPECT_EQ(drawable(kept).get(), painted.front());
}

// Shaping takes every CPU the process may use but one (at most 16), and only for large batches:
// on one CPU (taskset -c 0) it starts no thread.
TEST(ShapeMany, ThreadsFollowTheCpusTheProcessMayUse) {
    force_shaping_workers(0);
    const size_t cpus = usable_cpus();
    struct Case {
        unsigned only_cpus;  // 0: the process's own affinity
        size_t requests, bytes;
        unsigned want;
    };
    const Case cases[] = {
        {1, 1000, 1 << 20, 1},
        {2, 1000, 1 << 20, 1},
        {3, 1000, 1 << 20, 2},
        {5, 1000, 1 << 20, 4},
        {0, 1000, 1 << 20, cpus > 2 ? std::min<unsigned>(cpus - 1, 16) : 1},
        {0, 15, 1 << 20, 1},
        {0, 1000, 1000, 1},
    };
    for (const Case& c : cases) {
        if (c.only_cpus > cpus) continue;
        SCOPED_TRACE(testing::Message() << c.only_cpus << " CPUs, " << c.requests << " requests");
        const test::OnlyCpus only(c.only_cpus);
        EXPECT_EQ(shaping_workers(c.requests, c.bytes), c.want);
    }

    FontRegistry::global().add_default_fonts();
    std::vector<ShapeRequest> requests(64);
    for (size_t i = 0; i < requests.size(); ++i) {
        requests[i].text = std::string(2000, 'a' + static_cast<char>(i % 26)) + " " + std::to_string(i);
        requests[i].sections.push_back(TextSection{0, requests[i].text.size(), TextStyle{}});
        requests[i].wrap_width = 300.0f;
    }
    std::vector<GalleyRef> one_cpu;
    {
        std::mutex m;
        unsigned most = 0;
        set_shaping_probe([&](size_t, unsigned worker) {
            std::lock_guard lock(m);
            most = std::max(most, worker);
        });
        const test::OnlyCpus only(1);
        one_cpu = shape_many(requests);
        set_shaping_probe(nullptr);
        EXPECT_EQ(most, 0u) << "a worker thread started on one CPU";
    }
    const std::vector<GalleyRef> four_threads = shape_many(requests, 4);
    ASSERT_EQ(one_cpu.size(), four_threads.size());
    for (size_t i = 0; i < one_cpu.size(); ++i) {
        ASSERT_EQ(one_cpu[i]->glyphs.size(), four_threads[i]->glyphs.size());
        ASSERT_EQ(one_cpu[i]->rows.size(), four_threads[i]->rows.size());
        for (size_t r = 0; r < one_cpu[i]->rows.size(); ++r) EXPECT_EQ(one_cpu[i]->rows[r].width, four_threads[i]->rows[r].width);
    }
}

}  // namespace
}  // namespace quorvel
