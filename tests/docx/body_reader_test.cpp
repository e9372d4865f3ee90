/*
 * Feeds small pieces of WordprocessingML to the body reader and checks the flat model that comes
 * back: a list of paragraphs with per-character formats, table cell positions and indices into an
 * object list. Tests fill the members of Reader with what the rest of a document would supply,
 * then call body() for a fragment or read() for a whole part. A table is not a container in the
 * model; its paragraphs name it by id, and a map from that id holds grid and borders. Helpers for
 * field names, hex numbers, comment ranges and VML lengths are also called directly.
 */
#include <gtest/gtest.h>

#include "core/language.h"
#include "docx/body_reader.h"
#include "docx/objects_reader.h"
#include "docx/tables_reader.h"
#include "docx_read_helpers.h"
#include "test_language.h"

namespace quorvel {
namespace {

using test::document_xml;
using test::para;
using test::text_of;
using test::texts_of;

// Holds the inputs of a read with empty defaults, so a test sets just the ones it is about. They
// persist between calls, and one Reader can read several documents.
struct Reader {
    StyleSheet styles;
    NumberingDefs numbering;
    ThemeFonts theme;
    PartMap parts;
    std::vector<Relationship> rels;
    // Maps the comment id written in the XML to the number stored in character formats. Ids that
    // are missing here are ignored by the reader.
    CommentIdMap comments;
    bool header_mode = false;

    Result<BodyReadResult> read(const std::string& xml) {
        // "word" is the folder that relationship targets are relative to: "media/image1.PNG" is
        // looked up in parts as "word/media/image1.PNG".
        const PartContext part{rels, "word", &parts};
        return read_document_body(xml, BodyReadContext{styles, numbering, theme, part, comments, header_mode});
    }
    BodyReadResult body(const std::string& fragment) {
        auto r = read(document_xml(fragment));
        // ASSERT_TRUE cannot be used in a function that returns a value. A failed read is recorded
        // here and the caller goes on with an empty result.
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
        return r ? std::move(*r) : BodyReadResult{};
    }
};

TEST(BodyReaderTest, PartWithoutParagraphs) {
    Reader r;
    const BodyReadResult b = r.body("");
    // An empty body still yields one paragraph with the default formats, so the content is never
    // without a paragraph here.
    ASSERT_EQ(b.content.size(), 1u);
    const Paragraph& p = b.content.para(0);
    EXPECT_EQ(p.format.line_spacing, 276);
    EXPECT_EQ(p.format.space_after, 160);
    EXPECT_EQ(p.mark_format.size, 22);
    EXPECT_EQ(b.content.fonts.names, std::vector<std::string>{"Calibri"});
    EXPECT_EQ(b.content.page_setup, PageSetup{});
    EXPECT_TRUE(b.warnings.empty());
    EXPECT_NE(b.content.doc_id, 0u);
    EXPECT_NE(b.content.revision, b.content.doc_id);
    EXPECT_FALSE(b.root_attributes.empty());
}

// Characters that XML cannot carry never reach the model, so that a save writes all it holds.
TEST(BodyReaderTest, ControlCharactersFromReferencesAreDropped) {
    Reader r;
    // The references to 0 and 0x1F name characters XML does not allow. Carriage return and line
    // feed are allowed by XML but are dropped from the text as well; the tab is the one control
    // character that stays. The symbol with code 0001 goes the same way as the references.
    const BodyReadResult b = r.body("<w:p><w:r><w:t>a&#0;b&#x1F;c&#9;d&#13;&#10;e</w:t><w:sym w:char=\"0001\"/></w:r></w:p>");
    EXPECT_EQ(texts_of(b.content), std::vector<std::string>{"abc\tde"});
}

// The paragraphs are counted while they are read: a file past the limit is refused early.
TEST(BodyReaderTest, MoreParagraphsThanTheLimitAreRefused) {
    Reader r;
    std::string body;
    // "<w:p/>" is six bytes long, and there is room for the one paragraph added past the limit.
    body.reserve(6 * (kMaxParagraphs + 1));
    for (size_t i = 0; i < kMaxParagraphs; ++i) body += "<w:p/>";
    auto at_limit = r.read(document_xml(body));
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->content.size(), kMaxParagraphs);
    body += "<w:p/>";
    for (Language language : {Language::English, Language::Indonesian}) {
        test::LanguageScope scoped(language);
        // The message groups digits by language, 1,000,000 or 1.000.000, so both are checked in
        // full.
        auto over = r.read(document_xml(body + "<w:p><w:r><w:t>never read</w:t></w:r></w:p>"));
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().message(), language == Language::English
                                              ? "the document has more than 1,000,000 paragraphs"
                                              : "dokumen berisi lebih dari 1.000.000 paragraf");
    }
}

TEST(BodyReaderTest, TextOutsideParagraphsIsDropped) {
    Reader r;
    const BodyReadResult b = r.body("loose<w:r><w:t>stray</w:t></w:r>" + para("kept"));
    EXPECT_EQ(texts_of(b.content), std::vector<std::string>{"kept"});
}

TEST(BodyReaderTest, ByteOrderMarkAndRootAttributes) {
    Reader r;
    // The prefix w is bound to "u", not to the real namespace, and the text is still read:
    // elements are matched by their prefixed names. The root attributes come back as written, with
    // the leading space, and without the declaration before them.
    auto b = r.read("\xEF\xBB\xBF<?xml version=\"1.0\"?><w:document xmlns:w=\"u\" mc:Ignorable=\"w14\"><w:body>" +
                    para("x") + "</w:body></w:document>");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->root_attributes, " xmlns:w=\"u\" mc:Ignorable=\"w14\"");
    EXPECT_EQ(texts_of(b->content), std::vector<std::string>{"x"});
}

TEST(BodyReaderTest, XmlErrorFailsInBothLanguages) {
    Reader r;
    // The error sits after a complete document, and the read still fails as a whole instead of
    // returning what came before it.
    const std::string broken = document_xml(para("x")) + "<w:p";
    set_ui_language(Language::English);
    auto en = r.read(broken);
    ASSERT_FALSE(en.has_value());
    // Just the part before the colon follows the interface language; the detail from the XML level
    // is the same text in both.
    EXPECT_EQ(en.error().message(), "damaged document: tag tidak ditutup");
    set_ui_language(Language::Indonesian);
    auto id = r.read(broken);
    // The language is global, so it is put back before the next assertion can leave the test.
    set_ui_language(Language::English);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().message(), "dokumen rusak: tag tidak ditutup");
}

TEST(BodyReaderTest, BreaksAndRunCharacters) {
    Reader r;
    // The model has no line breaks inside a paragraph, so w:br and w:cr each start a new one, and
    // a column break also sets page_break_before on it. Of the symbols, the private-use code F0B7
    // adds no character, 2022 gives the bullet, "+41" is read as hex 41, the letter A, and "-41"
    // is refused.
    const BodyReadResult b = r.body(
        "<w:p><w:r><w:t>a</w:t><w:br w:type=\"column\"/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t>"
        "<w:tab/><w:noBreakHyphen/><w:sym w:char=\"F0B7\"/><w:sym w:char=\"2022\"/><w:sym w:char=\"+41\"/>"
        "<w:sym w:char=\"-41\"/></w:r></w:p>");
    ASSERT_EQ(texts_of(b.content), (std::vector<std::string>{"a", "b", "c", "d\t-\u2022A"}));
    EXPECT_TRUE(b.content.para(1).format.page_break_before);
    EXPECT_FALSE(b.content.para(2).format.page_break_before);
    EXPECT_FALSE(b.content.para(3).format.page_break_before);
}

TEST(BodyReaderTest, RunAndMarkProperties) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:pPr>"
        "<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:t>bold</w:t></w:r>"
        "<w:r><w:t>plain</w:t></w:r></w:p>");
    const Paragraph& p = b.content.para(0);
    EXPECT_EQ(p.format.alignment, Alignment::Center);
    // The size under w:pPr belongs to the paragraph mark alone. The runs do not inherit it, as the
    // 22 of the plain text below shows.
    EXPECT_EQ(p.mark_format.size, 40);
    EXPECT_TRUE(p.formats[0].bold);
    EXPECT_EQ(p.formats[0].color, (Rgb{0xFF, 0, 0}));
    // Formats are stored per character: "bold" takes indices 0 to 3, so 4 is the first letter of
    // "plain".
    EXPECT_FALSE(p.formats[4].bold);
    EXPECT_EQ(p.formats[4].size, 22);
}

TEST(BodyReaderTest, PageSetupAndSectionValues) {
    Reader r;
    const BodyReadResult b = r.body(
        para("x") +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:footerReference w:type=\"first\" "
        "r:id=\"rId8\"/><w:footerReference w:type=\"even\"/>"
        "<w:pgSz w:w=\"1999\" w:h=\"15000\"/><w:pgMar w:top=\"-720\" w:right=\"20000\" w:bottom=\"-2147483648\" "
        "w:left=\"x\" w:header=\"500\"/><w:titlePg/></w:sectPr>");
    // The width of 1999 is not accepted, and then the whole size falls back to the default,
    // including the height of 15000.
    EXPECT_EQ(b.content.page_setup.width, 11906u);
    EXPECT_EQ(b.content.page_setup.height, 16838u);
    // Margins lose their sign and are capped at 10000. The bottom value is the smallest 32-bit
    // integer, whose positive form does not fit the same type, so it tests that the sign is
    // removed without overflow. Text that is no number leaves the default.
    EXPECT_EQ(b.content.page_setup.top, 720u);
    EXPECT_EQ(b.content.page_setup.right, 10000u);
    EXPECT_EQ(b.content.page_setup.bottom, 10000u);
    EXPECT_EQ(b.content.page_setup.left, 1440u);
    EXPECT_EQ(b.header_distance, 500u);
    EXPECT_FALSE(b.footer_distance);
    EXPECT_TRUE(b.title_page);
    // Three references are written, but the even footer has no relationship id and is left out.
    ASSERT_EQ(b.header_footer_refs.size(), 2u);
    EXPECT_EQ(b.header_footer_refs[0].kind, "default");
    EXPECT_EQ(b.header_footer_refs[0].relationship_id, "rId7");
    EXPECT_FALSE(b.header_footer_refs[0].footer);
    EXPECT_TRUE(b.header_footer_refs[1].footer);

    const BodyReadResult sized = r.body(para("x") + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>");
    EXPECT_EQ(sized.content.page_setup.width, 12240u);
    EXPECT_EQ(sized.content.page_setup.height, 15840u);
}

TEST(BodyReaderTest, SectionBreakInParagraphStartsANewPage) {
    Reader r;
    // A w:sectPr inside a paragraph ends its section with that paragraph. The break therefore
    // lands on the next one, and the 5000 by 5000 page of the finished section does not become the
    // page setup of the document.
    const BodyReadResult b = r.body(
        "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"5000\" w:h=\"5000\"/><w:headerReference w:type=\"default\" "
        "r:id=\"x\"/></w:sectPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>" +
        para("b"));
    EXPECT_FALSE(b.content.para(0).format.page_break_before);
    EXPECT_TRUE(b.content.para(1).format.page_break_before);
    EXPECT_EQ(b.content.page_setup.width, 11906u);
    // The last section names no header, so it keeps the one of the section before.
    ASSERT_EQ(b.header_footer_refs.size(), 1u);
    EXPECT_EQ(b.header_footer_refs[0].relationship_id, "x");
}

TEST(BodyReaderTest, TrackedChangesAndFootnotes) {
    Reader r;
    // The text is read as if the changes were accepted: insertions and move targets stay,
    // deletions and move sources go. Five change elements give a single warning, and the footnote
    // reference leaves a warning but no character.
    const BodyReadResult b = r.body(
        "<w:p><w:ins><w:r><w:t>new </w:t></w:r></w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del>"
        "<w:moveFrom><w:r><w:t>gone</w:t></w:r></w:moveFrom><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo>"
        "<w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t>!</w:t></w:r><w:ins/></w:p>");
    EXPECT_EQ(texts_of(b.content), std::vector<std::string>{"new moved!"});
    EXPECT_EQ(b.warnings, (std::vector<DocWarning>{kWarningTrackedChanges, kWarningFootnotes}));
}

TEST(BodyReaderTest, OverlappingCommentRanges) {
    Reader r;
    r.comments = {{"10", 0}, {"11", 1}};
    // A character takes the comment opened last among those still open: "a" gets 0, "b" gets 1,
    // and "c" falls back to 0 once id 11 ends. Id 99 is not in the map and changes nothing, and
    // "d" follows the end of 10, so it has no comment.
    const BodyReadResult b = r.body(
        "<w:p><w:commentRangeStart w:id=\"10\"/><w:r><w:t>a</w:t></w:r><w:commentRangeStart w:id=\"11\"/>"
        "<w:r><w:t>b</w:t></w:r><w:commentRangeEnd w:id=\"11\"/><w:r><w:t>c</w:t></w:r>"
        "<w:commentRangeStart w:id=\"99\"/><w:commentRangeEnd w:id=\"10\"/><w:r><w:t>d</w:t></w:r></w:p>");
    const Paragraph& p = b.content.para(0);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p.formats[0].comment, 0);
    EXPECT_EQ(p.formats[1].comment, 1);
    EXPECT_EQ(p.formats[2].comment, 0);
    EXPECT_FALSE(p.formats[3].comment);
}

TEST(BodyReaderTest, FieldsInHeaderModeAndMainMode) {
    // Five fields: a page number whose result is split over two runs, a page count, a date, a page
    // field without a separator, and an empty one. In header mode the first two become one
    // placeholder each. The date keeps its stored result, the text in the field without a
    // separator stays plain text, and the empty field adds nothing.
    const std::string fields =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> page \\* MERGEFORMAT</w:instrText>"
        "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:t>0</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>/</w:t></w:r>"
        "<w:fldSimple w:instr=\"numPages\"><w:r><w:t>9</w:t></w:r></w:fldSimple>"
        "<w:fldSimple w:instr=\" DATE \"><w:r><w:t>today</w:t></w:r></w:fldSimple>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
        "<w:r><w:t>x</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"PAGE\"/></w:p>";
    Reader header;
    header.header_mode = true;
    // A header part has w:hdr as its root and no w:body, so it goes through read() without the
    // document wrapper.
    auto h = header.read("<w:hdr>" + fields + "</w:hdr>");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(text_of(h->content.para(0)), "\uE000/\uE001todayx");
    Reader main;
    const BodyReadResult m = main.body(fields);
    // Outside header mode the stored results "10" and "9" are read as ordinary text.
    EXPECT_EQ(text_of(m.content.para(0)), "10/9todayx");
}

TEST(BodyReaderTest, AlternateContentAtParagraphLevelReadsTheChoice) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>new</w:t></w:r></mc:Choice>"
        "<mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>");
    EXPECT_EQ(texts_of(b.content), std::vector<std::string>{"new"});
}

TEST(FieldPlaceholderTest, FirstWordDecides) {
    EXPECT_EQ(field_placeholder_char("  page \\* Arabic"), kPageNumberChar);
    // The section's page count shares the placeholder of the document's page count.
    EXPECT_EQ(field_placeholder_char("SECTIONPAGES"), kPageCountChar);
    EXPECT_EQ(field_placeholder_char("NumPages"), kPageCountChar);
    // The first word must match as a whole: PAGEREF begins with PAGE but is another field.
    EXPECT_FALSE(field_placeholder_char("PAGEREF x"));
    EXPECT_FALSE(field_placeholder_char("   "));
}

TEST(ParseHexTest, DigitsSignAndOverflow) {
    EXPECT_EQ(parse_hex_u32("F0b7"), 0xF0B7u);
    EXPECT_EQ(parse_hex_u32("+41"), 0x41u);
    EXPECT_EQ(parse_hex_u32("FFFFFFFF"), 0xFFFFFFFFu);
    // One more than the largest 32-bit value is refused instead of wrapping to 0.
    EXPECT_FALSE(parse_hex_u32("100000000"));
    EXPECT_FALSE(parse_hex_u32("-41"));
    EXPECT_FALSE(parse_hex_u32("+"));
    EXPECT_FALSE(parse_hex_u32(""));
    EXPECT_FALSE(parse_hex_u32("4g"));
}

TEST(CommentRangeTest, EndRemovesEveryOpeningOfItsId) {
    OpenCommentRanges open;
    EXPECT_FALSE(open.last());
    // Id 1 is opened twice, around 2. Ending 3 uncovers the second opening of 1. Ending 1 then
    // removes both of its openings, so 2 is last, although it was opened after the first 1. Ending
    // 7, which is not open, has no effect.
    for (uint16_t id : {1, 2, 1, 3}) open.start(id);
    EXPECT_EQ(open.last(), 3);
    end_comment_range(open, 3);
    EXPECT_EQ(open.last(), 1);
    end_comment_range(open, 1);
    EXPECT_EQ(open.last(), 2);
    end_comment_range(open, 7);
    end_comment_range(open, 2);
    EXPECT_FALSE(open.last());
    // The largest 16-bit id is an ordinary value and is not reserved to mean "none".
    open.start(65535);
    EXPECT_EQ(open.last(), 65535);
}

TEST(CommentRangeTest, ManyOpenRangesStayCheap) {
    // Every range opened, then closed in opening order: quadratic with a plain list.
    Reader r;
    std::string body = "<w:p>";
    for (int i = 0; i < 60000; ++i) {
        // The ids stop at 59999, so they fit 16 bits and the cast loses nothing.
        r.comments[std::to_string(i)] = static_cast<uint16_t>(i);
        body += "<w:commentRangeStart w:id=\"" + std::to_string(i) + "\"/>";
    }
    body += "<w:r><w:t>x</w:t></w:r>";
    for (int i = 0; i < 60000; ++i) body += "<w:commentRangeEnd w:id=\"" + std::to_string(i) + "\"/>";
    body += "<w:r><w:t>y</w:t></w:r></w:p>";
    const BodyReadResult b = r.body(body);
    // All claim the same text: the first keeps it and the last becomes a point on the free
    // character beside it; the others find none free.
    EXPECT_EQ(b.content.para(0).formats[0].comment, 0);
    EXPECT_EQ(b.content.para(0).formats[1].comment, 59999);
}

// Tables

TEST(TableReaderTest, TwoByTwoTable) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
        "<w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" + para("a") + "</w:tc><w:tc>" + para("b") +
        "</w:tc></w:tr><w:tr><w:tc>" + para("c") + "</w:tc><w:tc>" + para("d") + "</w:tc></w:tr></w:tbl>");
    // The fifth, empty paragraph is added by the reader after the table and belongs to no cell.
    ASSERT_EQ(texts_of(b.content), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    const std::pair<uint16_t, uint16_t> places[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        const auto& cell = b.content.para(i).table_cell;
        ASSERT_TRUE(cell.has_value());
        // The fields are table id, row, column, column span and vertical merge. Ids start at 1,
        // rows and columns at 0.
        EXPECT_EQ(*cell, (TableCell{1, places[i].first, places[i].second, 1, VerticalMerge::None}));
    }
    // The body does not end in a table.
    EXPECT_FALSE(b.content.para(4).table_cell);
    EXPECT_EQ(b.content.para(4).format.space_after, 160);
    EXPECT_EQ(b.content.para(4).mark_format, b.content.para(3).mark_format);
    EXPECT_EQ(b.content.tables.at(1), (TableInfo{{3000, 4000}, true}));
}

TEST(TableReaderTest, CellRules) {
    Reader r;
    // Columns are counted with gridBefore and the spans. The first cell starts at 2, and its span
    // of 0 counts as 1. The next starts at 3 with its span of 100 cut to 63, so the last one
    // starts at 3 + 63 = 66. A w:vMerge without a value continues a merge.
    const BodyReadResult b = r.body(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"0\"/><w:gridCol/><w:gridCol w:w=\"40000\"/></w:tblGrid>"
        "<w:tc>" + para("before any row") + "</w:tc>"
        "<w:tr><w:trPr><w:gridBefore w:val=\"2\"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"0\"/>"
        "<w:vMerge/></w:tcPr></w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"100\"/><w:vMerge w:val=\"restart\"/>"
        "</w:tcPr>" + para("wide") + "</w:tc><w:tc>" + para("after") + "</w:tc></w:tr></w:tbl>" + para("end"));
    ASSERT_EQ(texts_of(b.content), (std::vector<std::string>{"before any row", "", "wide", "after", "end"}));
    // A cell outside a row is still read as row 0 and takes no row number of its own, so the first
    // real row is 0 as well.
    EXPECT_EQ(b.content.para(0).table_cell->row, 0);
    // A cell without a paragraph gets an empty one, otherwise the cell would vanish from the flat
    // list. Its spacing is tight, unlike the 276 and 160 of the default paragraph.
    const Paragraph& empty = b.content.para(1);
    EXPECT_EQ(*empty.table_cell, (TableCell{1, 0, 2, 1, VerticalMerge::Continue}));
    EXPECT_EQ(empty.format.line_spacing, 240);
    EXPECT_EQ(empty.format.space_after, 0);
    EXPECT_EQ(*b.content.para(2).table_cell, (TableCell{1, 0, 3, 63, VerticalMerge::Restart}));
    EXPECT_EQ(b.content.para(3).table_cell->column, 66);
    // No tblBorders and no style: borders off. The widest cell asks 63 columns at most.
    const TableInfo& info = b.content.tables.at(1);
    EXPECT_FALSE(info.borders);
    ASSERT_EQ(info.grid.size(), 63u);
    // Widths of zero or with no value are raised to 144, and 40000 is cut to 31680. Columns the
    // file does not declare are filled with 720.
    EXPECT_EQ(info.grid[0], 144u);
    EXPECT_EQ(info.grid[1], 144u);
    EXPECT_EQ(info.grid[2], 31680u);
    EXPECT_EQ(info.grid[3], 720u);
}

TEST(TableReaderTest, HugeGridBeforeDoesNotBlowUpTheGrid) {
    Reader r;
    std::string rows;
    for (int i = 0; i < 50; ++i)
        rows += "<w:tr><w:trPr><w:gridBefore w:val=\"65000\"/></w:trPr><w:tc>" + para("x") + "</w:tc></w:tr>";
    const BodyReadResult b = r.body("<w:tbl>" + rows + "</w:tbl>");
    // The cell keeps its far column number, but the grid stops at kMaxGridColumns, so a few bytes
    // of input cannot demand 65000 widths.
    EXPECT_EQ(b.content.para(0).table_cell->column, 65000);
    EXPECT_EQ(b.content.tables.at(1).grid.size(), kMaxGridColumns);
}

TEST(TableReaderTest, GridCompletion) {
    Reader r;
    const std::string three = "<w:tbl><w:tr><w:tc>" + para("a") + "</w:tc><w:tc>" + para("b") + "</w:tc><w:tc>" +
                              para("c") + "</w:tc></w:tr></w:tbl>";
    // Without a declared grid the text width is shared out: 11906 less a margin of 1440 on both
    // sides is 9026, and a third of that, rounded down, is 3008.
    EXPECT_EQ(r.body(three).content.tables.at(1).grid, (std::vector<uint32_t>{3008, 3008, 3008}));
    const BodyReadResult b = r.body(
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>"
        "<w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr>" + para("a") + "</w:tc><w:tc>" + para("b") +
        "</w:tc></w:tr></w:tbl>");
    // The span of 3 and the single cell need four columns. The two declared ones keep their 4000
    // and the missing two get 720.
    EXPECT_EQ(b.content.tables.at(1).grid, (std::vector<uint32_t>{4000, 4000, 720, 720}));
}

TEST(TableReaderTest, Borders) {
    struct Case {
        std::string tbl_pr;
        bool borders;
    };
    // Explicit borders win over the style, so a table with TableGrid whose listed sides are all
    // off has none. One visible side is enough to turn them on, and the style name is compared
    // without case.
    const Case cases[] = {
        {"<w:tblStyle w:val=\"TableGrid\"/><w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"none\"/>"
         "<w:insideV w:val=\"nil\"/></w:tblBorders>", false},
        {"<w:tblStyle w:val=\"tablenormal\"/>", false},
        {"<w:tblStyle w:val=\"TableGrid\"/>", true},
        {"", false},
        {"<w:tblBorders><w:insideH w:val=\"single\"/></w:tblBorders>", true},
    };
    for (const Case& c : cases) {
        Reader r;
        const BodyReadResult b =
            r.body("<w:tbl><w:tblPr>" + c.tbl_pr + "</w:tblPr><w:tr><w:tc>" + para("a") + "</w:tc></w:tr></w:tbl>");
        EXPECT_EQ(b.content.tables.at(1).borders, c.borders) << c.tbl_pr;
    }
}

TEST(TableReaderTest, NestedTablesAreFlattened) {
    Reader r;
    const std::string inner = "<w:tbl><w:tr><w:tc>" + para("in1") + "</w:tc><w:tc>" + para("in2") +
                              "</w:tc></w:tr></w:tbl>";
    // The first outer cell holds nothing but a nested table, the second a nested table and a
    // paragraph. Inner paragraphs take the position of the outer cell they sit in, so inner
    // columns are lost. Two nested tables give one warning and no entries of their own in the
    // tables map.
    const BodyReadResult b = r.body("<w:tbl><w:tr><w:tc>" + inner + "</w:tc><w:tc>" + inner + para("x") +
                                    "</w:tc></w:tr></w:tbl>" + para("end"));
    ASSERT_EQ(texts_of(b.content), (std::vector<std::string>{"in1", "in2", "in1", "in2", "x", "end"}));
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(b.content.para(i).table_cell->column, 0);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(b.content.para(i).table_cell->column, 1);
    EXPECT_EQ(b.warnings, std::vector<DocWarning>{kWarningNestedTables});
    EXPECT_EQ(b.content.tables.size(), 1u);
    EXPECT_EQ(b.content.tables.at(1).grid.size(), 2u);
}

TEST(TableReaderTest, SecondTableGetsTheNextId) {
    Reader r;
    const std::string table = "<w:tbl><w:tr><w:tc>" + para("a") + "</w:tc></w:tr></w:tbl>";
    const BodyReadResult b = r.body(table + para("between") + table);
    EXPECT_EQ(b.content.para(0).table_cell->table_id, 1u);
    // Index 2 is the cell of the second table, since "between" takes index 1.
    EXPECT_EQ(b.content.para(2).table_cell->table_id, 2u);
    EXPECT_EQ(b.content.tables.size(), 2u);
}

// Objects

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// Builds a picture of 1828800 by 914400 EMU, which is 2 by 1 inches at 914400 EMU per inch. The
// result is also compared with raw_xml, so one builder serves as both input and expected value.
std::string inline_drawing(const std::string& rel_id) {
    return "<w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"914400\"/><a:graphic><a:graphicData>"
           "<pic:pic><pic:blipFill><a:blip r:embed=\"" + rel_id +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

TEST(ObjectReaderTest, InlinePicture) {
    Reader r;
    r.parts["word/media/image1.PNG"] = std::make_shared<const std::string>(kPng);
    // Two relationships share an id, and the external one comes first. The picture must still be
    // found through the internal one.
    r.rels = {Relationship{"rId5", "x/image", "http://e/x.png", true},
              Relationship{"rId5", "x/image", "media/image1.PNG", false}};
    const BodyReadResult b = r.body("<w:p><w:r><w:t>a</w:t></w:r><w:r>" + inline_drawing("rId5") +
                                    "</w:r><w:r><w:t>b</w:t></w:r></w:p>");
    // An inline object stands in a paragraph of its own, so the text around it is split into the
    // paragraphs before and after.
    ASSERT_EQ(b.content.size(), 3u);
    EXPECT_EQ(b.content.para(1).inline_object, 0u);
    ASSERT_EQ(b.content.objects.size(), 1u);
    const EmbeddedObject& o = *b.content.objects[0];
    EXPECT_EQ(o.kind, ObjectKind::Picture);
    ASSERT_TRUE(o.picture.has_value());
    EXPECT_EQ(o.picture->extension, "png");
    // Pointers are compared, not contents: the picture shares the bytes held by the part map and
    // makes no copy.
    EXPECT_EQ(o.picture->bytes.get(), r.parts["word/media/image1.PNG"].get());
    EXPECT_EQ(o.cx, 1828800u);
    EXPECT_EQ(o.cy, 914400u);
    EXPECT_EQ(o.v_align, kAlignInline);
    EXPECT_TRUE(o.run_level);
    EXPECT_EQ(o.owner_doc_id, b.content.doc_id);
    EXPECT_EQ(*o.raw_xml, inline_drawing("rId5"));
}

TEST(ObjectReaderTest, ExternalPictureHasNoBytes) {
    Reader r;
    r.rels = {Relationship{"rId2", "x/image", "pic.png", true}};
    // A part with the matching name exists, so the missing bytes come from the external flag and
    // not from a failed lookup.
    r.parts["word/pic.png"] = std::make_shared<const std::string>(kPng);
    const BodyReadResult b = r.body("<w:p><w:r>" + inline_drawing("rId2") + "</w:r></w:p>");
    ASSERT_EQ(b.content.objects.size(), 1u);
    EXPECT_EQ(b.content.objects[0]->kind, ObjectKind::Picture);
    EXPECT_FALSE(b.content.objects[0]->picture);
    // With no text around it, the object adds no extra paragraphs.
    EXPECT_EQ(b.content.size(), 1u);
}

TEST(ObjectReaderTest, AnchoredDrawing) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><w:r><w:t>text</w:t></w:r><w:r><w:drawing><wp:anchor><wp:positionH relativeFrom=\"column\">"
        "<wp:posOffset>914400</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\">"
        "<wp:align>top</wp:align></wp:positionV><wp:extent cx=\"10\" cy=\"20\"/><pic:pic/></wp:anchor>"
        "</w:drawing></w:r></w:p>");
    ASSERT_EQ(b.content.size(), 1u);
    // An anchored object does not split the text. Its paragraph lists the index of the object
    // instead.
    EXPECT_EQ(b.content.para(0).anchored, std::vector<uint32_t>{0});
    const EmbeddedObject& o = *b.content.objects[0];
    EXPECT_EQ(o.h_offset, 914400);
    // A position given by offset and one given by alignment share a field: the offset has its own
    // marker value, while "top" is stored as the code of its first letter.
    EXPECT_EQ(o.h_align, kAlignByOffset);
    EXPECT_EQ(o.h_relative, 1);
    EXPECT_EQ(o.v_align, static_cast<uint32_t>('t'));
    EXPECT_EQ(o.v_relative, 2);
    EXPECT_EQ(o.cx, 10u);
}

TEST(ObjectReaderTest, VmlShapeStyle) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><w:r><w:pict><v:rect style=\"position:absolute;margin-left:10pt;margin-top:1in;width:100pt;"
        "height:50pt\"/></w:pict></w:r></w:p>");
    const EmbeddedObject& o = *b.content.objects[0];
    EXPECT_EQ(o.kind, ObjectKind::Shape);
    EXPECT_NE(o.v_align, kAlignInline);
    // One point is 12700 EMU, so 10pt gives 127000, and one inch is 914400. The position:absolute
    // in the style makes the shape anchored, with the same relative codes as column and paragraph
    // in a drawing.
    EXPECT_EQ(o.h_offset, 127000);
    EXPECT_EQ(o.v_offset, 914400);
    EXPECT_EQ(o.cx, 1270000u);
    EXPECT_EQ(o.cy, 635000u);
    EXPECT_EQ(o.h_relative, 1);
    EXPECT_EQ(o.v_relative, 2);
}

TEST(ObjectReaderTest, SizesAndKinds) {
    struct Case {
        std::string markup;
        ObjectKind kind;
        uint64_t cx, cy;
    };
    // A length in px is not understood, and then the whole size falls back to 914400 by 457200;
    // the valid height of 10pt would be 127000. A bare number counts as pixels at 96 per inch: 100
    // is 75 points, or 952500 EMU.
    const Case cases[] = {
        {"<w:pict><v:shape style=\"width:100px;height:10pt\"/></w:pict>", ObjectKind::Shape, 914400, 457200},
        {"<w:pict><v:shape style=\"width:100;height:100\"/></w:pict>", ObjectKind::Shape, 952500, 952500},
        {"<w:object/>", ObjectKind::Other, 914400, 457200},
        {"<w:drawing><c:chart/></w:drawing>", ObjectKind::Chart, 914400, 457200},
    };
    for (const Case& c : cases) {
        Reader r;
        const BodyReadResult b = r.body("<w:p><w:r>" + c.markup + "</w:r></w:p>");
        ASSERT_EQ(b.content.objects.size(), 1u) << c.markup;
        EXPECT_EQ(b.content.objects[0]->kind, c.kind) << c.markup;
        EXPECT_EQ(b.content.objects[0]->cx, c.cx) << c.markup;
        EXPECT_EQ(b.content.objects[0]->cy, c.cy) << c.markup;
    }
}

TEST(ObjectReaderTest, EquationsAndTextBoxes) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><m:oMath><m:r><m:t>x+1</m:t></m:r></m:oMath><m:oMath><m:r><m:t>" + std::string(100, 'y') +
        "</m:t></m:r></m:oMath><w:r><w:drawing><wps:txbx><w:txbxContent><w:p><w:r><w:t>Hello</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>World </w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></w:r></w:p>");
    ASSERT_EQ(b.content.objects.size(), 3u);
    EXPECT_EQ(b.content.objects[0]->kind, ObjectKind::Equation);
    // The equation is a child of the paragraph and not of a run, which run_level records.
    EXPECT_FALSE(b.content.objects[0]->run_level);
    EXPECT_EQ(b.content.objects[0]->cx, 355600u);
    EXPECT_EQ(b.content.objects[0]->cy, 228600u);
    EXPECT_EQ(b.content.objects[1]->cx, 5486400u);
    EXPECT_EQ(b.content.objects[2]->kind, ObjectKind::TextBox);
    // Paragraphs in the box are joined by a line break, and the space at the end is trimmed.
    EXPECT_EQ(b.content.objects[2]->text, "Hello\nWorld");
}

TEST(ObjectReaderTest, TextBoxInBothBranchesIsReadOnceAndTheLaterBranchStillSizesIt) {
    const std::string box = "<w:txbxContent><w:p><w:r><w:t>Datum</w:t></w:r></w:p><w:p><w:r><w:t>plane</w:t></w:r>"
                            "</w:p></w:txbxContent>";
    Reader r;
    // Both branches carry the same box text, which must not appear twice. The Choice gives no
    // size, so the 100pt by 50pt of the Fallback are used, 1270000 by 635000 EMU.
    const BodyReadResult b = r.body(
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wps:wsp><wps:txbx>" + box +
        "</wps:txbx></wps:wsp></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape "
        "style=\"width:100pt;height:50pt\"><v:textbox>" + box +
        "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent><w:t>after</w:t></w:r></w:p>");
    ASSERT_EQ(b.content.objects.size(), 1u);
    EXPECT_EQ(b.content.objects[0]->kind, ObjectKind::TextBox);
    EXPECT_EQ(b.content.objects[0]->text, "Datum\nplane");
    EXPECT_EQ(b.content.objects[0]->cx, 1270000u);
    EXPECT_EQ(b.content.objects[0]->cy, 635000u);
}

TEST(ObjectReaderTest, ObjectsOutOfPlaceAreSkipped) {
    Reader r;
    // A drawing counts only inside a run, and an equation only outside one. Here a drawing sits in
    // the body, another directly in a paragraph, and an equation in a run. The text inside the
    // misplaced drawing is skipped with it.
    const BodyReadResult b = r.body(
        "<w:drawing><pic:pic/></w:drawing><w:p><w:drawing><w:t>no</w:t></w:drawing><w:r><m:oMath/></w:r>"
        "<w:r><w:t>kept</w:t></w:r></w:p>");
    EXPECT_TRUE(b.content.objects.empty());
    EXPECT_EQ(texts_of(b.content), std::vector<std::string>{"kept"});
}

TEST(ObjectReaderTest, AlternateContentInRunIsOneObject) {
    Reader r;
    const BodyReadResult b = r.body(
        "<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><wp:inline><wp:extent cx=\"5\" cy=\"6\"/>"
        "</wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect style=\"width:1pt\"/></w:pict>"
        "</mc:Fallback></mc:AlternateContent></w:r></w:p>");
    ASSERT_EQ(b.content.objects.size(), 1u);
    // The two branches fill one object: the kind comes from the v:rect in the Fallback, as the
    // Choice holds no picture or shape, while the size of the Choice is kept over the later 1pt.
    EXPECT_EQ(b.content.objects[0]->kind, ObjectKind::Shape);
    EXPECT_EQ(b.content.objects[0]->cx, 5u);
}

TEST(VmlLengthTest, Units) {
    // Results are in points: an inch is 72, and a bare number is taken as pixels, 100 * 0.75 = 75.
    // Exact comparison works because these values have exact float forms.
    EXPECT_EQ(parse_vml_length(" 12pt "), 12.0f);
    EXPECT_EQ(parse_vml_length("1 in"), 72.0f);
    EXPECT_EQ(parse_vml_length("100"), 75.0f);
    EXPECT_EQ(parse_vml_length("-1.5e1pt"), -15.0f);
    EXPECT_FALSE(parse_vml_length("100px"));
    EXPECT_FALSE(parse_vml_length("10PT"));
    // Unit names are case-sensitive, and "inf" is refused although common float parsers accept it.
    EXPECT_FALSE(parse_vml_length("inf"));
    EXPECT_FALSE(parse_vml_length(""));
}

}  // namespace
}  // namespace quorvel
