/*
 * Builds small DocContent values in memory, runs them through write_document_xml, and compares the
 * returned XML text and context with literal strings. Matching is by exact text, so attribute
 * order, element order and spacing all count as part of the expected output. Root attributes and
 * list ids are also checked through document_root_attributes and assign_list_ids directly, since
 * the writer's output depends on both. The shared constants hold the pieces of a default document:
 * an opening, one empty paragraph and a closing section.
 */
#include "docx/write_document.h"

#include <gtest/gtest.h>

#include "docx/package_extras.h"
#include "write_test_helpers.h"

namespace quorvel {
namespace {

using test::contains;
using test::make_cell_para;
using test::make_para;

// Expected opening when no root attributes are kept: the w namespace first, then r, the same order
// RootAttributes expects for an empty kept string.
const std::string kRoot =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)";
// Also closes the body and the document, so kRoot, the paragraphs and this string form a whole
// document. The page is taller than wide (16838 against 11906), so there is no orient attribute,
// and 708 is the header and footer distance written when no extras are attached.
const std::string kSection =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
    R"(w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)";
// An empty paragraph has properties but no run. The table test reuses this text for an empty cell,
// so a change to the default formatting breaks both tests.
const std::string kEmptyParagraph =
    R"(<w:p><w:pPr><w:spacing w:before="0" w:after="160" w:line="276" w:lineRule="auto"/><w:rPr>)"
    R"(<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" w:eastAsia="Calibri"/><w:sz w:val="22"/>)"
    R"(<w:szCs w:val="22"/></w:rPr></w:pPr></w:p>)";

// The root text must bring its own leading space, because it is written directly after
// "<w:document". The other extras keep their defaults until a test sets them.
std::shared_ptr<PackageExtras> extras_with_root(std::string root) {
    auto extras = std::make_shared<PackageExtras>();
    extras->root_attributes = std::move(root);
    return extras;
}

TEST(WriteDocument, NewDocument) {
    const DocumentXml result = write_document_xml(new_document());
    EXPECT_EQ(result.xml, test::kDeclaration + kRoot + kEmptyParagraph + kSection);
    EXPECT_EQ(result.context.numbered_lists, 0u);
    EXPECT_TRUE(result.context.used_pictures.empty());
    EXPECT_TRUE(result.context.started_comments.empty());
}

TEST(WriteDocument, RootAttributes) {
    const std::string w = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    const std::string r = R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    // kept is the attribute text stored with the document; written is what the root element must
    // carry after checking and completion.
    struct Case {
        std::string kept;
        std::string written;
    };
    // Kept text survives whole or is dropped whole: one malformed attribute discards even a good
    // xmlns:w beside it. Missing namespaces go after the surviving text, so a kept r comes before
    // the appended w.
    const Case cases[] = {
        // Both present: exactly as kept.
        {R"( xmlns:wpc="x" xmlns:r="rr" xmlns:w="ww" mc:Ignorable="w14")",
         R"( xmlns:wpc="x" xmlns:r="rr" xmlns:w="ww" mc:Ignorable="w14")"},
        // Main namespace missing: the other declarations stay, the missing ones are appended.
        {R"( xmlns:wp="wpns" xmlns:a="ans")", R"( xmlns:wp="wpns" xmlns:a="ans")" + w + r},
        {R"( xmlns:w="ww")", R"( xmlns:w="ww")" + r},
        {R"( xmlns:r="rr")", R"( xmlns:r="rr")" + w},
        {"", w + r},
        // Text that would not read back as the same attributes is dropped for the defaults.
        {R"( xmlns:w=1")", w + r},
        {R"( xmlns:w="ww" x="1)", w + r},
        {R"( xmlns:w="ww"x="1")", w + r},
        {R"( xmlns:w="ww" ="1")", w + r},
        {R"( xmlns:w="ww" a"b="1")", w + r},
        {R"( xmlns:w="ww" x)", w + r},
        {R"( xmlns:w="w<w")", w + r},
        {R"( xmlns:w="ww" /)", w + r},
        // White space around '=' and single quotes read back the same, so they stay.
        {" xmlns:w='ww' a = \"1\"\t\n", " xmlns:w='ww' a = \"1\"\t\n" + r},
    };
    for (const Case& c : cases) {
        DocContent content = new_document();
        content.package_extras = extras_with_root(c.kept);
        EXPECT_EQ(document_root_attributes(content), c.written) << c.kept;
        // Checks that the full writer uses the same attributes as the helper, with nothing between
        // them and the body.
        EXPECT_TRUE(contains(write_document_xml(content).xml, "<w:document" + c.written + "><w:body>"));
    }
}

// Bullets share id 1, so numbered lists start at 2. A plain paragraph ends a numbered list, but a
// bullet does not: Numbered, Bullet, Numbered gives 2, 1, 2 and counts one list, while Numbered,
// None, Numbered would move on to 3.
TEST(AssignListIds, NumberedListsAndBullets) {
    using K = ListKind;
    // ids has one entry for each paragraph, in order; numbered counts separate numbered lists, not
    // paragraphs.
    struct Case {
        std::vector<K> kinds;
        std::vector<ListId> ids;
        uint32_t numbered;
    };
    const Case cases[] = {
        {{K::Numbered, K::Numbered, K::None, K::Numbered}, {{true, 2}, {true, 2}, {false, 0}, {true, 3}}, 2},
        {{K::Numbered, K::Bullet, K::Numbered}, {{true, 2}, {true, 1}, {true, 2}}, 1},
        {{K::Bullet, K::Bullet}, {{true, 1}, {true, 1}}, 0},
        {{K::Bullet, K::Numbered, K::None, K::Bullet, K::Numbered}, {{true, 1}, {true, 2}, {}, {true, 1}, {true, 3}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<ParagraphRef> paragraphs;
        for (K kind : c.kinds) {
            paragraphs.push_back(make_para("x"));
            paragraphs.back()->format.list_kind = kind;
        }
        const ListIds ids = assign_list_ids(paragraphs);
        EXPECT_EQ(ids.ids, c.ids);
        EXPECT_EQ(ids.numbered_lists, c.numbered);
    }
}

// A cell paragraph between two body paragraphs neither breaks the numbering nor starts its own:
// all three carry id 2 and count as one list.
TEST(WriteDocument, ListIdsReachTableParagraphs) {
    DocContent content = new_document();
    content.paragraphs = {make_para("a"), make_cell_para("b", 1, 0, 0), make_para("c")};
    for (auto& p : content.paragraphs) p->format.list_kind = ListKind::Numbered;
    const DocumentXml result = write_document_xml(content);
    EXPECT_EQ(result.context.numbered_lists, 1u);
    EXPECT_EQ(test::count_of(result.xml, R"(<w:numId w:val="2"/>)"), 3u);
}

TEST(WriteDocument, PageOrientationAndSection) {
    DocContent content = new_document();
    // The values are width, height, top, right, bottom, left. Width above height is what brings
    // out the landscape attribute.
    content.page_setup = PageSetup{16838, 11906, 720, 1080, 1440, 1800};
    EXPECT_TRUE(contains(write_document_xml(content).xml,
                         R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/><w:pgMar w:top="720" )"
                         R"(w:right="1080" w:bottom="1440" w:left="1800" w:header="708" w:footer="708" w:gutter="0"/>)"));
    // A square page is the boundary case: equal sides get no orient attribute.
    content.page_setup.width = content.page_setup.height = 12000;
    EXPECT_TRUE(contains(write_document_xml(content).xml, R"(<w:pgSz w:w="12000" w:h="12000"/>)"));

    auto extras = extras_with_root("");
    // The last value picks the element, false for a header and true for a footer. The ampersand in
    // the second id shows that ids are escaped when written.
    extras->header_footer_refs = {{"default", "rId7", false}, {"first", "r&8", true}};
    extras->header_distance = 500;
    extras->footer_distance = 600;
    extras->title_page = true;
    content.package_extras = extras;
    const std::string xml = write_document_xml(content).xml;
    EXPECT_TRUE(contains(xml, R"(<w:sectPr><w:headerReference w:type="default" r:id="rId7"/>)"
                              R"(<w:footerReference w:type="first" r:id="r&amp;8"/><w:pgSz )"));
    EXPECT_TRUE(contains(xml, R"(w:header="500" w:footer="600" w:gutter="0"/><w:titlePg/></w:sectPr>)"));
}

// Expected borders for a table that has no entry in content.tables.
const std::string kBorders =
    R"(<w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders>)";

// Table 3 has no entry, so its single column takes the width between the margins: 11906 - 1440 -
// 1440 = 9026. The body would end with a table, so an empty paragraph is written before the
// section.
TEST(WriteTable, WithoutEntryGetsBordersAndOneColumn) {
    DocContent content = new_document();
    content.paragraphs = {make_cell_para("", 3, 0, 0)};
    const std::string xml = write_document_xml(content).xml;
    const std::string expected =
        R"(<w:body><w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/>)" + kBorders +
        R"(<w:tblLayout w:type="fixed"/><w:tblCellMar><w:left w:w="108" w:type="dxa"/>)"
        R"(<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w="9026"/>)"
        R"(</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="9026" w:type="dxa"/></w:tcPr>)" +
        kEmptyParagraph + "</w:tc></w:tr></w:tbl><w:p/><w:sectPr>";
    EXPECT_TRUE(contains(xml, expected)) << xml;

    // Leaves 11906 - 11000 = 906 between the margins, which is raised to the 1440 minimum.
    content.page_setup.left = content.page_setup.right = 5500;
    EXPECT_TRUE(contains(write_document_xml(content).xml, R"(<w:gridCol w:w="1440"/>)"));
    content.page_setup.left = 20000;  // negative width
    EXPECT_TRUE(contains(write_document_xml(content).xml, R"(<w:gridCol w:w="1440"/>)"));
}

// make_cell_para takes the text, then table, row and column. One table covers a late first column,
// a span past the grid, a vertical merge and a cell with two paragraphs.
TEST(WriteTable, CellWidthsSpansMergesAndRows) {
    DocContent content = new_document();
    auto a = make_cell_para("a", 1, 0, 1);
    a->table_cell->grid_span = 3;
    a->table_cell->vertical_merge = VerticalMerge::Restart;
    auto b = make_cell_para("b", 1, 0, 5);
    auto c = make_cell_para("c", 1, 1, 0);
    c->table_cell->vertical_merge = VerticalMerge::Continue;
    auto c2 = make_cell_para("c2", 1, 1, 0);
    auto d = make_cell_para("d", 1, 2, 2);
    content.paragraphs = {make_para("before"), a, b, c, c2, d, make_para("after")};
    // Two grid columns, and false for borders, which is why no tblBorders may appear.
    content.tables[1] = TableInfo{{2000, 100}, false};
    const std::string xml = write_document_xml(content).xml;
    EXPECT_FALSE(contains(xml, "tblBorders"));
    EXPECT_TRUE(contains(xml, R"(<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="100"/></w:tblGrid>)"));
    // Span 3 from column 1 of two columns: column 1 alone, raised to 144.
    EXPECT_TRUE(contains(xml, R"(<w:tr><w:trPr><w:gridBefore w:val="1"/></w:trPr><w:tc><w:tcPr>)"
                              R"(<w:tcW w:w="144" w:type="dxa"/><w:gridSpan w:val="3"/><w:vMerge w:val="restart"/>)"
                              R"(</w:tcPr>)"));
    // Column 5 is past the grid.
    EXPECT_TRUE(contains(xml, R"(</w:tc><w:tc><w:tcPr><w:tcW w:w="144" w:type="dxa"/></w:tcPr>)"));
    // Two paragraphs of one cell, row 1 at column 0.
    EXPECT_TRUE(contains(xml, R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/><w:vMerge/></w:tcPr><w:p>)"));
    // Five cell paragraphs make four cells, because c and c2 share row 1, column 0.
    EXPECT_EQ(test::count_of(xml, "<w:tc>"), 4u);
    EXPECT_EQ(test::count_of(xml, "<w:tr>"), 3u);
    EXPECT_TRUE(contains(xml, R"(<w:tr><w:trPr><w:gridBefore w:val="2"/></w:trPr>)"));
    EXPECT_FALSE(contains(xml, "<w:p/>"));  // the body ends with a paragraph
}

// Both cells sit at row 0, column 0, so only the table number separates them. The extra empty
// paragraph comes after the last table, not between the two.
TEST(WriteTable, AdjacentTablesStaySeparate) {
    DocContent content = new_document();
    content.paragraphs = {make_cell_para("a", 1, 0, 0), make_cell_para("b", 2, 0, 0)};
    const std::string xml = write_document_xml(content).xml;
    EXPECT_EQ(test::count_of(xml, "<w:tbl>"), 2u);
    EXPECT_TRUE(contains(xml, "</w:tbl><w:tbl>"));
    EXPECT_TRUE(contains(xml, "</w:tbl><w:p/><w:sectPr>"));
}

TEST(WriteDocument, CommentInLastTableCellClosesInsideTheCell) {
    DocContent content = new_document();
    content.paragraphs = {make_cell_para("ab", 1, 0, 0)};
    // formats is indexed by character, so only "b" is marked. The range must end before the cell's
    // paragraph closes.
    content.paragraphs[0]->formats[1].comment = 3;
    content.comments[3] = Comment{"R", "", "", "x"};
    // A range that ends where the writer closes it normally.
    EXPECT_TRUE(contains(write_document_xml(content).xml,
                         R"(<w:commentRangeEnd w:id="3"/><w:r><w:commentReference w:id="3"/></w:r></w:p></w:tc>)"));
    EXPECT_EQ(write_document_xml(content).context.started_comments, std::set<uint16_t>{3});
}

// An end position is the paragraph index and the offset just past the last marked character.
// Comment 1 marks characters in both paragraphs, and the later one wins: index 1 of "de" gives {1,
// 2}. Ends are recorded even for ids absent from content.comments, while started_comments leaves
// those out.
TEST(WriteDocument, CommentEndsAreTheLastCharacters) {
    DocContent content = test::doc_with({"abc", "de"});
    content.paragraphs[0]->formats[0].comment = 1;
    content.paragraphs[1]->formats[1].comment = 1;
    content.paragraphs[0]->formats[2].comment = 2;
    const DocumentXml result = write_document_xml(content);
    EXPECT_EQ(result.context.comment_ends.at(1), (Position{1, 2}));
    EXPECT_EQ(result.context.comment_ends.at(2), (Position{0, 3}));
    EXPECT_TRUE(result.context.started_comments.empty());  // the map holds neither
}

}  // namespace
}  // namespace quorvel
