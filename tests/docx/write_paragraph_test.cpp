/*
 * Compares the WordprocessingML produced for paragraphs, run properties and comment ranges with
 * literal XML, so element order and attribute spelling count as much as content. Paragraph tests
 * build a small DocContent, change a few format fields and write a single paragraph with a fresh
 * context. Comment tests mostly write the whole document instead, because a range may cross
 * paragraphs and its end has to be known before the first one is written. The context carries the
 * open comment and the ids already started from one paragraph to the next, and the last test
 * inspects that state directly.
 */
#include "docx/write_paragraph.h"

#include <gtest/gtest.h>

#include "docx/write_document.h"
#include "write_test_helpers.h"

namespace quorvel {
namespace {

using test::contains;
using test::make_para;

// Run properties of an unchanged CharFormat. Sizes are in half-points, so 22 is 11 pt, and the
// size is stated twice, with szCs serving complex scripts.
const std::string kCalibriRpr =
    R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" w:eastAsia="Calibri"/>)"
    R"(<w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr>)";
// Paragraph properties end with a w:rPr for the paragraph mark, so the run properties show up even
// in a paragraph without text. This constant is built from kCalibriRpr and has to stay below it,
// since globals in one file are initialised in order.
const std::string kDefaultPpr =
    R"(<w:pPr><w:spacing w:before="0" w:after="160" w:line="276" w:lineRule="auto"/>)" + kCalibriRpr + "</w:pPr>";

// Writes one paragraph with a new context, so no comment ends are known and no state passes
// between calls. Whether the paragraph is written as a list item comes from the list argument,
// which a test has to pass along with the format's list_kind.
std::string write_one(const DocContent& content, size_t index = 0, bool list = false, uint32_t num_id = 0) {
    DocxWriteContext context;
    std::string out;
    write_paragraph_xml(out, content, index, list, num_id, context);
    return out;
}

// The runs of a written paragraph: what follows its properties, less the closing tag.
std::string runs_of(const std::string& paragraph) {
    // 8 is the length of "</w:pPr>" and 6 that of "</w:p>". The paragraph must have a properties
    // element, or find() returns npos and the offset is meaningless.
    const size_t start = paragraph.find("</w:pPr>") + 8;
    return paragraph.substr(start, paragraph.size() - start - 6);
}

// The text goes in as it stands, so callers pass text that needs no escaping and holds no tabs.
std::string run(const std::string& text, const std::string& rpr = kCalibriRpr) {
    return "<w:r>" + rpr + R"(<w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}

TEST(WriteParagraph, EmptyNormalParagraph) {
    const DocContent content = new_document();
    EXPECT_EQ(write_one(content), "<w:p>" + kDefaultPpr + "</w:p>");
}

TEST(WriteParagraph, TabsSplitTheRunText) {
    // A tab becomes an element of its own inside the same run, and no empty w:t is written beside
    // it: two tabs alone give two w:tab elements and no text element.
    struct Case {
        const char* text;
        const char* body;
    };
    const Case cases[] = {
        {"a\tb", R"(<w:t xml:space="preserve">a</w:t><w:tab/><w:t xml:space="preserve">b</w:t>)"},
        {"\ta", R"(<w:tab/><w:t xml:space="preserve">a</w:t>)"},
        {"\t\t", "<w:tab/><w:tab/>"},
        {"a\t", R"(<w:t xml:space="preserve">a</w:t><w:tab/>)"},
    };
    for (const Case& c : cases) {
        DocContent content = new_document();
        content.paragraphs[0] = make_para(c.text);
        EXPECT_EQ(runs_of(write_one(content)), "<w:r>" + kCalibriRpr + c.body + "</w:r>") << c.text;
    }
}

TEST(WriteParagraph, ListAndIndentation) {
    DocContent content = new_document();
    content.paragraphs[0]->format.list_kind = ListKind::Bullet;
    // Each level is worth 720 twentieths of a point. A list item is indented one step further than
    // its level to make room for the marker: level 2 gives 720 * 3 = 2160, with 360 hanging.
    content.paragraphs[0]->format.list_level = 2;
    const std::string bullet = write_one(content, 0, true, 1);
    EXPECT_TRUE(contains(bullet, R"(<w:numPr><w:ilvl w:val="2"/><w:numId w:val="1"/></w:numPr><w:spacing )"));
    EXPECT_TRUE(contains(bullet, R"(w:lineRule="auto"/><w:ind w:left="2160" w:hanging="360"/><w:rPr>)"));

    // The level is still 2, but without a list it is plain indentation: 720 * 2 = 1440 and no
    // hanging part.
    content.paragraphs[0]->format.list_kind = ListKind::None;
    const std::string indented = write_one(content, 0, false, 0);
    EXPECT_FALSE(contains(indented, "numPr"));
    EXPECT_TRUE(contains(indented, R"(w:lineRule="auto"/><w:ind w:left="1440"/><w:rPr>)"));
}

TEST(WriteParagraph, PropertiesInOrder) {
    DocContent content = new_document();
    ParagraphFormat& f = content.paragraphs[0]->format;
    f.style = StyleKind::Heading2;
    f.page_break_before = true;
    f.alignment = Alignment::Justify;
    f.space_before = 240;
    f.space_after = 80;
    f.line_spacing = 360;
    f.list_kind = ListKind::Numbered;
    const std::string out = write_one(content, 0, true, 3);
    // The schema prescribes the order of these children. Matching one unbroken string also shows
    // that nothing else is written between them. Level 0 in a list gives an indent of 720.
    EXPECT_TRUE(contains(out, R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/><w:pageBreakBefore/><w:numPr>)"
                              R"(<w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr><w:spacing w:before="240" )"
                              R"(w:after="80" w:line="360" w:lineRule="auto"/><w:ind w:left="720" w:hanging="360"/>)"
                              R"(<w:jc w:val="both"/><w:rPr>)"))
        << out;
    // Justify is spelled "both" in the file format, while these two keep their own names.
    for (auto [alignment, word] : {std::pair{Alignment::Center, "center"}, std::pair{Alignment::Right, "right"}}) {
        f.alignment = alignment;
        EXPECT_TRUE(contains(write_one(content), std::string(R"(<w:jc w:val=")") + word + R"("/>)"));
    }
    // Left is the default and is expressed by writing no w:jc at all.
    f.alignment = Alignment::Left;
    EXPECT_FALSE(contains(write_one(content), "<w:jc"));
}

// A heading style can bring its own bold, italic and colour. A run whose format has none of these
// must therefore switch them off explicitly, or it would inherit them from the style.
TEST(WriteParagraph, StyledRunStatesBoldItalicAndColourOff) {
    DocContent content = new_document();
    CharFormat plain;
    plain.size = 32;
    content.paragraphs[0] = make_para("x", plain);
    content.paragraphs[0]->format.style = StyleKind::Heading1;
    const std::string styled_rpr =
        R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" w:eastAsia="Calibri"/>)"
        R"(<w:b w:val="0"/><w:bCs w:val="0"/><w:i w:val="0"/><w:iCs w:val="0"/><w:color w:val="auto"/>)"
        R"(<w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr>)";
    const std::string out = write_one(content);
    EXPECT_TRUE(contains(out, R"(<w:pStyle w:val="Heading1"/>)"));
    EXPECT_EQ(runs_of(out), run("x", styled_rpr));

    // Under Normal there is nothing to switch off. The second search includes the following w:sz
    // because the paragraph's own lineRule="auto" would match a shorter string.
    content.paragraphs[0]->format.style = StyleKind::Normal;
    const std::string normal = write_one(content);
    EXPECT_FALSE(contains(normal, "w:val=\"0\""));
    EXPECT_FALSE(contains(normal, "auto\"/><w:sz"));
}

TEST(WriteRunProperties, EveryPropertyInOrder) {
    FontTable fonts;
    // The font name holds an ampersand and angle brackets to show that attribute values are
    // escaped in all four font slots.
    fonts.names = {"Calibri", "A&B <Sans>"};
    CharFormat f;
    f.font = 1;
    f.bold = f.italic = f.strike = f.underline = true;
    // Colour components below 0x10 keep their leading zero, so the value has six digits: 0A0B0C.
    f.color = Rgb{0x0A, 0x0B, 0x0C};
    f.highlight = Rgb{0xFF, 0xFF, 0x00};
    f.size = 7;
    EXPECT_EQ(write_run_properties(fonts, f, false),
              R"(<w:rPr><w:rFonts w:ascii="A&amp;B &lt;Sans&gt;" w:hAnsi="A&amp;B &lt;Sans&gt;" )"
              R"(w:cs="A&amp;B &lt;Sans&gt;" w:eastAsia="A&amp;B &lt;Sans&gt;"/><w:b/><w:bCs/><w:i/><w:iCs/>)"
              R"(<w:strike/><w:color w:val="0A0B0C"/><w:sz w:val="7"/><w:szCs w:val="7"/>)"
              R"(<w:highlight w:val="yellow"/><w:u w:val="single"/></w:rPr>)");
}

TEST(WriteRunProperties, HighlightByNameOrAsShading) {
    FontTable fonts;
    CharFormat f;
    f.font = 9;  // no entry: Calibri
    f.underline = true;
    // FFA500 is not one of the named highlight colours, so it is written as a shading fill, which
    // comes after the underline rather than before it.
    f.highlight = Rgb{0xFF, 0xA5, 0x00};
    EXPECT_EQ(write_run_properties(fonts, f, false),
              R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" w:eastAsia="Calibri"/>)"
              R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:u w:val="single"/>)"
              R"(<w:shd w:val="clear" w:color="auto" w:fill="FFA500"/></w:rPr>)");
    struct Named {
        Rgb rgb;
        const char* name;
    };
    // An exact match with a named colour uses w:highlight, placed before w:u, and then no shading
    // is written.
    for (const Named& n : {Named{{0, 0, 0x80}, "darkBlue"}, Named{{0xC0, 0xC0, 0xC0}, "lightGray"},
                           Named{{0, 0, 0}, "black"}, Named{{0xFF, 0xFF, 0xFF}, "white"}}) {
        f.highlight = n.rgb;
        const std::string out = write_run_properties(fonts, f, false);
        EXPECT_TRUE(contains(out, std::string(R"(<w:highlight w:val=")") + n.name + R"("/><w:u )")) << out;
        EXPECT_FALSE(contains(out, "w:shd"));
    }
    // With the last argument true, an explicit colour is still written as its value and not
    // replaced by "auto".
    f.color = Rgb{0x2F, 0x54, 0x96};
    EXPECT_TRUE(contains(write_run_properties(fonts, f, true), R"(<w:color w:val="2F5496"/>)"));
}

// Only the middle character of "abc" is changed, so a field that takes part in run comparison
// gives the runs a, b and c. A new CharFormat field that affects output needs a row here. Comment
// 4 is not in the comments map, so no reference run adds to the count.
TEST(WriteParagraph, RunsSplitOnEveryFormatField) {
    const std::vector<std::pair<const char*, void (*)(CharFormat&)>> changes = {
        {"size", [](CharFormat& f) { f.size = 30; }},
        {"bold", [](CharFormat& f) { f.bold = true; }},
        {"italic", [](CharFormat& f) { f.italic = true; }},
        {"underline", [](CharFormat& f) { f.underline = true; }},
        {"strike", [](CharFormat& f) { f.strike = true; }},
        {"font", [](CharFormat& f) { f.font = 1; }},
        {"color", [](CharFormat& f) { f.color = Rgb{1, 2, 3}; }},
        {"highlight", [](CharFormat& f) { f.highlight = Rgb{0xFF, 0xFF, 0}; }},
        {"comment", [](CharFormat& f) { f.comment = 4; }},
    };
    for (const auto& [name, change] : changes) {
        DocContent content = new_document();
        content.fonts.names.push_back("Arial");
        content.paragraphs[0] = make_para("abc");
        change(content.paragraphs[0]->formats[1]);
        EXPECT_EQ(test::count_of(write_one(content), "<w:r>"), 3u) << name;
    }
    // Counterpart to the loop above: equal formats have to merge into a single run.
    DocContent same = new_document();
    same.paragraphs[0] = make_para("abc");
    EXPECT_EQ(test::count_of(write_one(same), "<w:r>"), 1u);
}

TEST(WriteParagraph, TextIsEscapedAndControlsDropped) {
    DocContent content = new_document();
    // XML 1.0 does not allow the character 0x01 even in escaped form, so it is left out while the
    // text around it stays.
    content.paragraphs[0] = make_para("a<b>&\"c\x01");
    EXPECT_TRUE(contains(write_one(content), R"(<w:t xml:space="preserve">a&lt;b&gt;&amp;&quot;c</w:t>)"));
}

TEST(WriteParagraph, MarkFormatLosesItsComment) {
    DocContent content = new_document();
    content.comments[0] = Comment{"R", "", "", "t"};
    // The mark's format is written inside the paragraph properties, where comment marks have no
    // place. The comment is dropped and the bold beside it is kept.
    content.paragraphs[0]->mark_format.comment = 0;
    content.paragraphs[0]->mark_format.bold = true;
    const std::string out = write_one(content);
    EXPECT_FALSE(contains(out, "comment"));
    EXPECT_TRUE(contains(out, "<w:b/>"));
}

// Comment marks, written through the whole document so that the range ends are known.
std::string body_of(const DocContent& content) {
    const std::string xml = write_document_xml(content).xml;
    // 8 is the length of "<w:body>". The section properties close the body and are cut off,
    // leaving just the paragraphs.
    const size_t start = xml.find("<w:body>") + 8;
    return xml.substr(start, xml.find("<w:sectPr>") - start);
}

// Gives the characters from "from" up to but not including "to" the comment id. The range must lie
// within the paragraph's text.
void mark_comment(Paragraph& p, size_t from, size_t to, uint16_t id) {
    for (size_t k = from; k < to; ++k) p.formats[k].comment = id;
}

TEST(WriteComments, RangeInsideOneParagraph) {
    DocContent content = new_document();
    content.paragraphs[0] = make_para("abcdef");
    // Offsets 2 to 5 cover "cde", which splits the text into ab, cde and f. The reference run
    // follows the range end directly.
    mark_comment(*content.paragraphs[0], 2, 5, 0);
    content.comments[0] = Comment{"Reviewer", "", "", "note"};
    const std::string expected = "<w:p>" + kDefaultPpr + run("ab") + R"(<w:commentRangeStart w:id="0"/>)" +
                                 run("cde") +
                                 R"(<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>)" +
                                 run("f") + "</w:p>";
    EXPECT_EQ(body_of(content), expected);
}

TEST(WriteComments, RangeAcrossParagraphs) {
    DocContent content = test::doc_with({"abc", "de", "fg"});
    // The comment covers "bc", "de" and "f". The start belongs to the first paragraph and the end
    // to the third, so the middle one carries no mark.
    mark_comment(*content.paragraphs[0], 1, 3, 1);
    mark_comment(*content.paragraphs[1], 0, 2, 1);
    mark_comment(*content.paragraphs[2], 0, 1, 1);
    content.comments[1] = Comment{"R", "", "", "x"};
    const std::string end = R"(<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r>)";
    const std::string expected = "<w:p>" + kDefaultPpr + run("a") + R"(<w:commentRangeStart w:id="1"/>)" + run("bc") +
                                 "</w:p><w:p>" + kDefaultPpr + run("de") + "</w:p><w:p>" + kDefaultPpr + run("f") +
                                 end + run("g") + "</w:p>";
    EXPECT_EQ(body_of(content), expected);
}

TEST(WriteComments, SecondPlaceGetsNoMarks) {
    DocContent content = test::doc_with({"abcde"});
    mark_comment(*content.paragraphs[0], 0, 1, 2);
    // The same id returns after a gap at offset 3. A comment has one range in the file, so the
    // first place keeps it, and "d" is split off only because its format differs.
    mark_comment(*content.paragraphs[0], 3, 4, 2);
    content.comments[2] = Comment{"R", "", "", "x"};
    const std::string body = body_of(content);
    EXPECT_EQ(test::count_of(body, "commentRangeStart"), 1u);
    EXPECT_EQ(test::count_of(body, "commentRangeEnd"), 1u);
    EXPECT_TRUE(contains(body, R"(<w:commentRangeStart w:id="2"/>)" + run("a") + R"(<w:commentRangeEnd w:id="2"/>)"));
    // The later place is a plain run again.
    EXPECT_TRUE(contains(body, run("bc") + run("d") + run("e")));
}

TEST(WriteComments, UnknownIdGetsNoMarksAndClosesOpenRange) {
    DocContent content = test::doc_with({"abcd"});
    mark_comment(*content.paragraphs[0], 0, 2, 0);
    mark_comment(*content.paragraphs[0], 2, 4, 7);  // not in the map
    content.comments[0] = Comment{"R", "", "", "x"};
    // Comment 0 ends at offset 2 anyway; make it continue in a later paragraph so that only
    // the unknown id can close it here.
    content.paragraphs.push_back(make_para("z"));
    // Comment 0 was already closed by the unknown id, so its return in "z" must not start a second
    // range.
    mark_comment(*content.paragraphs[1], 0, 1, 0);
    const std::string body = body_of(content);
    EXPECT_FALSE(contains(body, R"(w:id="7")"));
    EXPECT_TRUE(contains(body, run("ab") + R"(<w:commentRangeEnd w:id="0"/>)"));
    EXPECT_EQ(test::count_of(body, "commentRangeStart"), 1u);
}

TEST(WriteComments, RangeOpenAtTheEndIsClosedInAnExtraParagraph) {
    DocContent content = test::doc_with({"ab", "cd"});
    mark_comment(*content.paragraphs[0], 0, 2, 0);
    mark_comment(*content.paragraphs[1], 0, 2, 0);
    content.comments[0] = Comment{"R", "", "", "x"};
    // The recorded end is in the last paragraph, so it closes there; force an open range by
    // leaving the end beyond a run boundary the writer never meets.
    DocxWriteContext context;
    // Writing paragraph 0 does not reach this position, so the range is still open when the call
    // returns.
    context.comment_ends[0] = Position{5, 0};
    std::string out;
    write_paragraph_xml(out, content, 0, false, 0, context);
    // Both values outlive the paragraph: the open id tells later code what to close, and the
    // started set remembers that its range has begun.
    EXPECT_EQ(context.open_comment, std::optional<uint16_t>(0));
    EXPECT_EQ(context.started_comments, std::set<uint16_t>{0});
    // Appends the end mark and the reference run, then clears the open id. It adds no w:p around
    // them, so a caller that has already closed its last paragraph must supply one.
    write_comment_range_end(context, out);
    EXPECT_FALSE(context.open_comment.has_value());
    EXPECT_TRUE(out.ends_with(R"(<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>)"));
}

}  // namespace
}  // namespace quorvel
