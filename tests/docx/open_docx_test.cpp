/*
 * Builds small .docx packages in memory as lists of part names and bytes, zips them and checks
 * what open_docx returns for them. Cases that must open go through open_ok, which reports a
 * failure and hands back an empty document. Cases that must fail keep the Result and compare its
 * message. The header tests share header_package, which wraps section properties, relationships
 * and parts into a full package. The interface language is shared state, so a test that switches
 * it to Indonesian sets English again before its next assertion.
 */
#include <gtest/gtest.h>

#include "core/language.h"
#include "docx/header_footer_reader.h"
#include "docx/open_docx.h"
#include "docx_read_helpers.h"

namespace quorvel {
namespace {

using test::document_xml;
using test::Entries;
using test::make_zip;
using test::package_rels;
using test::para;
using test::Rel;
using test::rels_xml;
using test::text_of;
using test::texts_of;

// Deliberately uneven input: an extension in capitals, a Default without a content type, and
// overrides for parts that a given test may not include. The expected lists below show how the
// reader tidies each of these.
const char* const kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"t\"><Default Extension=\"rels\" ContentType=\"r\"/>"
    "<Default Extension=\"PNG\" ContentType=\"image/png\"/><Default Extension=\"xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"d\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"s\"/>"
    "<Override PartName=\"/word/header1.xml\" ContentType=\"h\"/>"
    "<Override PartName=\"/word/theme/theme1.xml\" ContentType=\"th\"/></Types>";

// Gives the bare Result, for tests that look at the error themselves.
Result<OpenedDocx> open_entries(const Entries& entries) { return open_docx(make_zip(entries)); }

OpenedDocx open_ok(const Entries& entries) {
    auto r = open_entries(entries);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. The message is asked for only on failure, when there is an error
    // to read.
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    return r ? std::move(*r) : OpenedDocx{};
}

std::string header_xml(const std::string& body) {
    return std::string(test::kXmlDecl) + "<w:hdr xmlns:w=\"w\">" + body + "</w:hdr>";
}

TEST(OpenDocxTest, MinimalPackage) {
    // The smallest package with all three structural parts. None of them may turn up later as a
    // kept part.
    const OpenedDocx d = open_ok({{"[Content_Types].xml", kContentTypes},
                                  {"_rels/.rels", package_rels()},
                                  {"word/document.xml", document_xml(para("Hello"))}});
    EXPECT_EQ(texts_of(d.content), std::vector<std::string>{"Hello"});
    EXPECT_TRUE(d.warnings.empty());
    ASSERT_TRUE(d.content.package_extras);
    const PackageExtras& x = *d.content.package_extras;
    EXPECT_EQ(x.package_relationships, package_rels());
    EXPECT_TRUE(x.kept_parts.empty());
    // The extension is put in lower case, so "PNG" becomes "png", and the Default for "xml" is
    // dropped because it has no content type. The order of the file is kept.
    EXPECT_EQ(x.content_type_defaults,
              (std::vector<std::pair<std::string, std::string>>{{"rels", "r"}, {"png", "image/png"}}));
    // The content types part names the main part, which is not listed among the kept overrides,
    // and three more parts that this package does not contain.
    EXPECT_TRUE(x.content_type_overrides.empty());
    EXPECT_NE(x.root_attributes.find("xmlns:w="), std::string::npos);
    // The paragraph passed in sets no header distance, so this is the value the reader falls back
    // to. The footer distance in SlotsTitlePageAndDistances falls back to the same number.
    EXPECT_EQ(x.header_distance, 708u);
    EXPECT_FALSE(d.content.header_footers);
}

TEST(OpenDocxTest, NoPackageRelationshipsAndLeadingSlashes) {
    // Without package relationships the reader falls back to word/document.xml, and the slash that
    // starts the entry name must not hide it.
    const OpenedDocx d = open_ok({{"/word/document.xml", document_xml(para("Slash"))}});
    EXPECT_EQ(texts_of(d.content), std::vector<std::string>{"Slash"});
    EXPECT_FALSE(d.content.package_extras->package_relationships);
}

TEST(OpenDocxTest, PackageRelationshipsKeepTheirRawBytes) {
    // A relationships part in Latin-1: not UTF-8, so a text round trip would change it.
    const std::string rels = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Relationships>"
                             "<Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"word/document.xml\"/>"
                             "<Relationship Id=\"rId2\" Type=\"x/core\" Target=\"docProps/caf\xE9.xml\"/>"
                             "</Relationships>";
    const OpenedDocx d = open_ok({{"_rels/.rels", "\xEF\xBB\xBF" + rels},
                                  {"word/document.xml", document_xml(para("x"))}});
    // The byte order mark in front counts as part of the raw bytes, and so does the single byte
    // E9, which is not valid UTF-8 on its own.
    EXPECT_EQ(d.content.package_extras->package_relationships, "\xEF\xBB\xBF" + rels);
}

TEST(OpenDocxTest, MainPartElsewhere) {
    // The package relationship gives an absolute target outside word/. The targets of the main
    // part's own relationships are relative to its folder, so "head.xml" means doc/head.xml.
    const OpenedDocx d = open_ok({
        {"_rels/.rels", package_rels("/doc/main.xml")},
        {"doc/main.xml",
         document_xml(para("Main") + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr>")},
        {"doc/_rels/main.xml.rels", rels_xml({{"h", "header", "head.xml"}, {"t", "theme", "theme.xml"}})},
        {"doc/head.xml", header_xml(para("Head"))},
        {"doc/theme.xml", "<a:theme/>"},
        {"word/document.xml", document_xml(para("Decoy"))},
    });
    // The package relationship decides, so the part at the usual path is not read as the body.
    EXPECT_EQ(texts_of(d.content), std::vector<std::string>{"Main"});
    const PackageExtras& x = *d.content.package_extras;
    // With the main part at another path, the parts, relationships, references and package
    // relationships are all left out of the extras, though the header itself is still read and
    // shown below.
    EXPECT_TRUE(x.kept_parts.empty());
    EXPECT_TRUE(x.kept_relationships.empty());
    EXPECT_TRUE(x.header_footer_refs.empty());
    EXPECT_FALSE(x.package_relationships);
    ASSERT_TRUE(d.content.header_footers);
    EXPECT_EQ(text_of(d.content.header_footers->headers[0]->para(0)), "Head");
}

TEST(OpenDocxTest, MissingTargetOfTheMainRelationshipFails) {
    // The usual path holds a readable part here, yet a package relationship that points nowhere is
    // an error. The fallback serves packages that have no such relationship, as in the test with
    // leading slashes.
    auto r = open_entries({{"_rels/.rels", package_rels("doc/none.xml")},
                           {"word/document.xml", document_xml(para("x"))}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "the document has no text part");
}

TEST(OpenDocxTest, ErrorsInBothLanguages) {
    struct Case {
        std::string bytes;
        const char* english;
        const char* indonesian;
    };
    // Text that is no archive and empty input share one message, and an archive without a main
    // part gives another. For cut-off XML the first words follow the language, while the parser's
    // detail is the same text in both.
    const Case cases[] = {
        {"not a zip at all, just some bytes", "this is not a Word document (.docx)", "ini bukan dokumen Word (.docx)"},
        {"", "this is not a Word document (.docx)", "ini bukan dokumen Word (.docx)"},
        {make_zip({}), "the document has no text part", "dokumen tidak berisi bagian teks"},
        {make_zip({{"word/other.xml", "x"}}), "the document has no text part", "dokumen tidak berisi bagian teks"},
        {make_zip({{"word/document.xml", "<w:document><w:body><w:p"}}), "damaged document: tag tidak ditutup",
         "dokumen rusak: tag tidak ditutup"},
    };
    for (const Case& c : cases) {
        set_ui_language(Language::English);
        auto en = open_docx(c.bytes);
        ASSERT_FALSE(en.has_value());
        EXPECT_EQ(en.error().message(), c.english);
        set_ui_language(Language::Indonesian);
        auto id = open_docx(c.bytes);
        // English comes back before the assertion, which would otherwise leave the test with
        // Indonesian still set for those after it. The message compared below must still be
        // Indonesian, so its wording is settled while the file is being opened, not when message()
        // is called.
        set_ui_language(Language::English);
        ASSERT_FALSE(id.has_value());
        EXPECT_EQ(id.error().message(), c.indonesian);
    }
}

// A main part that the archive reader refuses is named for why, not as missing.
TEST(OpenDocxTest, AMainPartOverTheLimitsIsNamedForWhy) {
    // The central directory claims 4 GB for the main part: refused by its declared size.
    std::string huge = make_zip({{"word/document.xml", document_xml(para("x"))}});
    // A zip archive holds each name twice, in the local header before the data and again in the
    // central directory at the end. Searching from the back finds the second one.
    const size_t name_at = huge.rfind("word/document.xml");
    ASSERT_NE(name_at, std::string::npos);
    // In a central directory record the name starts at byte 46 and the uncompressed size at byte
    // 24. Going back 46 from the name reaches the start of the record, and 24 forward the size.
    const size_t size_at = name_at - 46 + 24;
    // Sizes are stored low byte first, so 00 FF FF FF reads as 0xFFFFFF00, just under 4 GB. Four
    // FF bytes would be the zip64 mark for a size stored elsewhere instead of a size.
    for (int k = 0; k < 4; ++k) huge[size_at + k] = static_cast<char>(k == 0 ? 0x00 : 0xFF);
    Entries many;
    // The fillers go in first, so the main part is entry 10001 and falls past the count the
    // archive reader accepts. In front of them it would not test that limit.
    for (int k = 0; k < 10000; ++k) many.emplace_back("word/media/p" + std::to_string(k), "x");
    many.emplace_back("word/document.xml", document_xml(para("x")));
    const std::string past_count = make_zip(many);
    struct Case {
        const std::string* bytes;
        const char* english;
        const char* indonesian;
    };
    const Case cases[] = {
        {&huge, "the text part is too large", "bagian teks terlalu besar"},
        {&past_count, "the document has too many parts", "dokumen berisi terlalu banyak bagian"},
    };
    for (const Case& c : cases) {
        // No language is set before this call. The loop relies on English at the start and on each
        // pass setting it back.
        auto en = open_docx(*c.bytes);
        ASSERT_FALSE(en);
        EXPECT_EQ(en.error().message(), c.english);
        set_ui_language(Language::Indonesian);
        auto id = open_docx(*c.bytes);
        set_ui_language(Language::English);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error().message(), c.indonesian);
    }
}

// The id "H" says nothing about headings, so a paragraph of this style becomes Heading1 through
// the style's name alone. If the styles part is not read, the same paragraph stays Normal.
const char* const kHeadingStyles =
    "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"H\"><w:name w:val=\"heading 1\"/></w:style></w:styles>";

TEST(OpenDocxTest, SupportingPartsAndWhatIsKept) {
    // One package with parts of three sorts: those read and then dropped, such as styles,
    // numbering and comments; the theme, which is read and also kept; and those only carried
    // along, such as settings and the font table.
    const OpenedDocx d = open_ok({
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", package_rels()},
        {"word/document.xml",
         document_xml("<w:p><w:pPr><w:pStyle w:val=\"H\"/></w:pPr><w:commentRangeStart w:id=\"7\"/>"
                      "<w:r><w:t>T</w:t></w:r><w:commentRangeEnd w:id=\"7\"/></w:p>"
                      "<w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>L</w:t></w:r></w:p>")},
        {"word/_rels/document.xml.rels",
         rels_xml({{"r1", "styles", "styles.xml"},
                   {"r2", "numbering", "numbering.xml"},
                   {"r3", "theme", "theme/theme1.xml"},
                   {"r4", "comments", "comments.xml"},
                   {"r5", "comments", "comments2.xml"},
                   {"r6", "settings", "settings.xml"},
                   {"r7", "fontTable", "fontTable.xml"},
                   {"r8", "commentsExtended", "commentsExtended.xml"},
                   {"r9", "hyperlink", "http://example.com/", true}})},
        {"word/styles.xml", kHeadingStyles},
        {"word/_rels/styles.xml.rels", rels_xml({})},
        {"word/numbering.xml",
         "<w:numbering><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
         "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
        {"word/theme/theme1.xml",
         "<a:theme><a:minorFont><a:latin typeface=\"Georgia\"/></a:minorFont></a:theme>"},
        {"word/comments.xml",
         "<w:comments><w:comment w:id=\"7\" w:author=\"Ann\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:comment>"
         "</w:comments>"},
        {"word/comments2.xml", "<w:comments/>"},
        {"word/settings.xml", "<w:settings/>"},
        {"word/fontTable.xml", "<w:fonts/>"},
        {"word/commentsExtended.xml", "<x/>"},
        {"word/header1.xml", header_xml("")},
        {"docProps/core.xml", "<core/>"},
    });
    const DocContent& c = d.content;
    EXPECT_EQ(c.para(0).format.style, StyleKind::Heading1);
    // Comments get internal numbers from 0, so the file's id 7 becomes 0 here and in c.comments.
    EXPECT_EQ(c.para(0).formats[0].comment, 0);
    // No run or style names a font, so the name comes from the theme's minor font.
    EXPECT_EQ(c.fonts.name_of(c.para(0).formats[0].font), "Georgia");
    EXPECT_EQ(c.para(1).format.list_kind, ListKind::Numbered);
    ASSERT_EQ(c.comments.size(), 1u);
    EXPECT_EQ(c.comments.at(0).author, "Ann");
    EXPECT_EQ(c.comments.at(0).text, "Note");

    const PackageExtras& x = *c.package_extras;
    std::vector<std::string> kept;
    for (const auto& [name, bytes] : x.kept_parts) kept.push_back(name);
    // The names come out sorted. The second comments part and commentsExtended.xml are dropped
    // along with the comments, and so is the relationships part of styles.xml. The header is kept
    // although no relationship points to it.
    EXPECT_EQ(kept, (std::vector<std::string>{"docProps/core.xml", "word/fontTable.xml", "word/header1.xml",
                                              "word/settings.xml", "word/theme/theme1.xml"}));
    std::vector<std::string> rel_ids;
    for (const Relationship& r : x.kept_relationships) rel_ids.push_back(r.id);
    // The relationships of styles, numbering, both comments parts and commentsExtended go (r1, r2,
    // r4, r5, r8). The external hyperlink r9 stays, since it has a target but no part in the
    // package.
    EXPECT_EQ(rel_ids, (std::vector<std::string>{"r3", "r6", "r7", "r9"}));
    // Overrides for the main part and the styles part were in the input too. The two listed here
    // belong to kept parts.
    EXPECT_EQ(x.content_type_overrides, (std::vector<std::pair<std::string, std::string>>{
                                            {"/word/header1.xml", "h"}, {"/word/theme/theme1.xml", "th"}}));
}

TEST(OpenDocxTest, ExternalStylesRelationshipIsNotReadNorKept) {
    const OpenedDocx d = open_ok({
        {"_rels/.rels", package_rels()},
        {"word/document.xml", document_xml("<w:p><w:pPr><w:pStyle w:val=\"H\"/></w:pPr></w:p>")},
        {"word/_rels/document.xml.rels", rels_xml({{"r1", "styles", "styles.xml", true}})},
        {"word/styles.xml", kHeadingStyles},
    });
    // The styles part is in the package and would make this Heading1, so Normal shows that an
    // external target is not looked up among the parts.
    EXPECT_EQ(d.content.para(0).format.style, StyleKind::Normal);
    const PackageExtras& x = *d.content.package_extras;
    // Being external does not save a styles relationship, while the external hyperlink in the test
    // above is kept.
    EXPECT_TRUE(x.kept_relationships.empty());
    // The part itself was not handled by an internal relationship, so it stays.
    EXPECT_TRUE(x.kept_parts.contains("word/styles.xml"));
}

TEST(OpenDocxTest, WarningsOfTheMainPartOnly) {
    const OpenedDocx d = open_ok({
        {"_rels/.rels", package_rels()},
        {"word/document.xml",
         document_xml("<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
                      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr>")},
        {"word/_rels/document.xml.rels", rels_xml({{"h", "header", "header1.xml"}})},
        {"word/header1.xml", header_xml("<w:p><w:ins><w:r><w:t>x</w:t></w:r></w:ins></w:p>")},
    });
    // The footnote reference in the body accounts for the single entry. The inserted run in the
    // header adds none.
    EXPECT_EQ(d.warnings, std::vector<DocWarning>{1});
}

// Headers and footers

Entries header_package(const std::string& sect_pr, const std::vector<Rel>& rels,
                       const Entries& parts, const std::string& settings = "") {
    // The caller's section properties go in front of a fixed page size and margins. The margins
    // set a top of 1000 and a header distance of 400 but no footer distance, so the footer's
    // fallback can be checked.
    Entries e{{"_rels/.rels", package_rels()},
              {"word/document.xml",
               document_xml(para("body") + "<w:sectPr>" + sect_pr +
                            "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1000\" w:header=\"400\"/>"
                            "</w:sectPr>")}};
    std::vector<Rel> all = rels;
    // A settings part needs both its relationship and its entry, and the relationship has to be in
    // the list before the relationships part is written below.
    if (!settings.empty()) {
        all.push_back({"rs", "settings", "settings.xml"});
        e.emplace_back("word/settings.xml", settings);
    }
    e.emplace_back("word/_rels/document.xml.rels", rels_xml(all));
    e.insert(e.end(), parts.begin(), parts.end());
    return e;
}

TEST(HeaderFooterTest, SlotsTitlePageAndDistances) {
    const OpenedDocx d = open_ok(header_package(
        "<w:headerReference w:type=\"default\" r:id=\"h1\"/><w:headerReference w:type=\"first\" r:id=\"h2\"/>"
        "<w:footerReference w:type=\"Even\" r:id=\"f1\"/><w:titlePg/>",
        {{"h1", "header", "header1.xml"}, {"h2", "header", "header2.xml"}, {"f1", "footer", "footer1.xml"}},
        {{"word/header1.xml", header_xml(para("H1"))},
         {"word/header2.xml", header_xml(para("H2"))},
         {"word/footer1.xml", "<w:ftr>" + para("F") + "</w:ftr>"}},
        "<w:settings><w:evenAndOddHeaders/></w:settings>"));
    ASSERT_TRUE(d.content.header_footers);
    const HeaderFooters& hf = *d.content.header_footers;
    // The slots are 0 for default, 1 for first and 2 for even.
    ASSERT_TRUE(hf.headers[0] && hf.headers[1]);
    EXPECT_FALSE(hf.headers[2]);
    EXPECT_EQ(text_of(hf.headers[0]->para(0)), "H1");
    EXPECT_EQ(text_of(hf.headers[1]->para(0)), "H2");
    ASSERT_TRUE(hf.footers[0]);  // "Even" is not "even"
    EXPECT_EQ(text_of(hf.footers[0]->para(0)), "F");
    EXPECT_TRUE(hf.title_page);
    // This flag comes from the settings part, whereas title_page comes from the section
    // properties.
    EXPECT_TRUE(hf.even_odd);
    EXPECT_EQ(hf.header_distance, 400u);
    EXPECT_EQ(hf.footer_distance, 708u);
    // A header is a document of its own but takes over the body's page setup, top margin included.
    // It has no package extras, which belong to the body alone.
    EXPECT_EQ(hf.headers[0]->page_setup, d.content.page_setup);
    EXPECT_EQ(hf.headers[0]->page_setup.top, 1000u);
    EXPECT_FALSE(hf.headers[0]->package_extras);
    const PackageExtras& x = *d.content.package_extras;
    EXPECT_EQ(x.header_footer_refs.size(), 3u);
    EXPECT_TRUE(x.title_page);
    EXPECT_EQ(x.header_distance, 400u);
    // Reading a header for display does not use it up: its original part is kept as well.
    EXPECT_TRUE(x.kept_parts.contains("word/header1.xml"));
}

TEST(HeaderFooterTest, LastReferenceOfAKindWins) {
    const OpenedDocx d = open_ok(header_package(
        "<w:headerReference w:type=\"even\" r:id=\"h1\"/><w:headerReference w:type=\"even\" r:id=\"h2\"/>",
        {{"h1", "header", "header1.xml"}, {"h2", "header", "header2.xml"}},
        {{"word/header1.xml", header_xml(para("one"))}, {"word/header2.xml", header_xml(para("two"))}}));
    // Slot 2 is the even one. Both references can be read, so the later of them fills it.
    EXPECT_EQ(text_of(d.content.header_footers->headers[2]->para(0)), "two");
}

TEST(HeaderFooterTest, LastReadableReferenceWinsOverLaterFailures) {
    std::string refs = "<w:headerReference w:type=\"default\" r:id=\"h1\"/>"
                       "<w:headerReference w:type=\"default\" r:id=\"h2\"/>";
    // Many later references that fail: each failing part is read once, not once per reference.
    for (int i = 0; i < 2000; ++i)
        refs += "<w:headerReference w:type=\"default\" r:id=\"bad\"/><w:headerReference w:type=\"first\" "
                "r:id=\"none\"/><w:footerReference w:type=\"even\" r:id=\"gone\"/>";
    // A long part that breaks off only in its last tag, so that each attempt to parse it runs
    // through 2000 paragraphs before it fails.
    std::string big_broken = "<w:hdr>";
    for (int i = 0; i < 2000; ++i) big_broken += para("filler");
    big_broken += "<w:p";
    const OpenedDocx d = open_ok(header_package(
        refs,
        {{"h1", "header", "header1.xml"}, {"h2", "header", "header2.xml"}, {"bad", "header", "broken.xml"},
         {"gone", "footer", "absent.xml"}},
        {{"word/header1.xml", header_xml(para("one"))},
         {"word/header2.xml", header_xml(para("two"))},
         {"word/broken.xml", big_broken}}));
    ASSERT_TRUE(d.content.header_footers);
    // The choice goes back to the nearest reference that can be read, h2, and not to the first
    // one, h1. A kind without a readable reference leaves its slot empty.
    EXPECT_EQ(text_of(d.content.header_footers->headers[0]->para(0)), "two");
    EXPECT_FALSE(d.content.header_footers->headers[1]);
    EXPECT_FALSE(d.content.header_footers->footers[2]);
    // 2 readable references and 3 failing ones in each of 2000 rounds make 6002. Failed references
    // stay in the extras.
    EXPECT_EQ(d.content.package_extras->header_footer_refs.size(), 6002u);
}

TEST(HeaderFooterTest, UnresolvableAndDamagedPartsAreSkipped) {
    const OpenedDocx none = open_ok(header_package("<w:footerReference w:type=\"default\" r:id=\"nope\"/>", {}, {}));
    // When no slot can be filled there is no header_footers value at all, yet the reference itself
    // is kept.
    EXPECT_FALSE(none.content.header_footers);
    EXPECT_EQ(none.content.package_extras->header_footer_refs.size(), 1u);

    const std::string damaged = "<w:hdr><w:p><w:r><w:t>x</w:t></w:r></w:p><w:p";
    const OpenedDocx d = open_ok(header_package(
        "<w:headerReference w:type=\"default\" r:id=\"h1\"/><w:headerReference w:type=\"first\" r:id=\"h2\"/>",
        {{"h1", "header", "header1.xml"}, {"h2", "header", "missing.xml"}},
        {{"word/header1.xml", damaged}}));
    // A damaged header does not stop the document from opening, unlike a damaged main part. Its
    // bytes are kept exactly as they were, checked below.
    EXPECT_EQ(texts_of(d.content), std::vector<std::string>{"body"});
    EXPECT_FALSE(d.content.header_footers);
    ASSERT_TRUE(d.content.package_extras->kept_parts.contains("word/header1.xml"));
    EXPECT_EQ(*d.content.package_extras->kept_parts.at("word/header1.xml"), damaged);
}

TEST(HeaderFooterTest, PageFieldsAndOwnPictures) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
    // The picture's relationship "p" stands in the header's own relationships part and not in the
    // main part's, so the reader has to look it up there.
    const OpenedDocx d = open_ok(header_package(
        "<w:headerReference w:type=\"default\" r:id=\"h1\"/>", {{"h1", "header", "header1.xml"}},
        {{"word/header1.xml",
          header_xml("<w:p><w:commentRangeStart w:id=\"0\"/><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t>"
                     "</w:r></w:fldSimple><w:r><w:drawing><a:blip r:embed=\"p\"/></w:drawing></w:r></w:p>")},
         {"word/_rels/header1.xml.rels", rels_xml({{"p", "image", "media/logo.png"}})},
         {"word/media/logo.png", png},
         {"word/comments.xml", "<w:comments><w:comment w:id=\"0\"/></w:comments>"}}));
    const DocContent& h = *d.content.header_footers->headers[0];
    // The field's stored result "1" must not come through as ordinary text.
    EXPECT_EQ(text_of(h.para(0)), "\uE000");
    // The package has a comment with this id, but a comment range inside a header does not attach
    // it.
    EXPECT_FALSE(h.para(0).formats[0].comment);
    ASSERT_EQ(h.objects.size(), 1u);
    ASSERT_TRUE(h.objects[0]->picture);
    EXPECT_EQ(*h.objects[0]->picture->bytes, png);
    // The picture belongs to the header's document and not to the body's.
    EXPECT_EQ(h.objects[0]->owner_doc_id, h.doc_id);
}

TEST(HeaderFooterTest, SlotOfKind) {
    EXPECT_EQ(header_footer_slot("default"), 0u);
    EXPECT_EQ(header_footer_slot("first"), 1u);
    EXPECT_EQ(header_footer_slot("even"), 2u);
    // Kinds are compared with their case, and whatever is not exactly "first" or "even" falls into
    // slot 0.
    EXPECT_EQ(header_footer_slot("Even"), 0u);
    EXPECT_EQ(header_footer_slot("odd"), 0u);
}

}  // namespace
}  // namespace quorvel
