// Content that other word processors write and that must show and survive a save: headers of
// earlier sections, section break types, a break before a table, point comments, cell and
// style borders, header styles.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "docx/body_reader.h"
#include "docx/kept_styles.h"
#include "docx/write_styles.h"
#include "other_writers_fixtures.h"
#include "platform/zip_archive.h"

namespace quorvel {
namespace {

using test::open_package;
using test::resave;
using test::text_of;

using test::contains;
using test::count_of;
using test::entry;
using test::saved_part;

// Turns a reference list into one string, so that a single comparison covers order, repeats, kind
// and id. A header h1 of the default kind gives "H:default=h1 " with the space at its end, and a
// footer starts with "F:".
std::string refs_text(const std::vector<HeaderFooterRef>& refs) {
    std::string out;
    for (const HeaderFooterRef& r : refs) out += (r.footer ? "F:" : "H:") + r.kind + "=" + r.relationship_id + " ";
    return out;
}


// Tests the inheritance rule by itself, without a package. The last section's own references come
// first, and each kind it lacks is then filled from the nearest earlier section that has it.
// Headers and footers are looked up separately.
TEST(OtherWritersTest, SectionsLendTheirReferencesToLaterOnes) {
    using Refs = std::vector<HeaderFooterRef>;
    // "Odd" is neither "first" nor "even", so it fills the default slot. That is why the last
    // section in its row does not borrow h1 as well.
    const HeaderFooterRef h1{"default", "h1", false}, h2{"default", "h2", false}, first{"first", "hf", false},
        even{"even", "he", false}, f1{"default", "f1", true}, odd_kind{"Odd", "hx", false};
    struct Case {
        const char* what;
        // Earlier sections in document order, so the nearest one is at the back. In the third row
        // the empty section is passed over and h2 is taken before h1.
        std::vector<Refs> earlier;
        Refs last;
        const char* expected;
    } cases[] = {
        {"the last section's own references", {{h1}}, {h2}, "H:default=h2 "},
        {"a kind the last section lacks", {{h1, f1}}, {first}, "H:first=hf H:default=h1 F:default=f1 "},
        {"the nearest earlier section wins", {{h1}, {h2}, {}}, {}, "H:default=h2 "},
        {"every reference of that kind in it", {{even, even}}, {}, "H:even=he H:even=he "},
        {"a footer is not a header", {{f1}}, {h1}, "H:default=h1 F:default=f1 "},
        {"unknown kinds count as default", {{h1}}, {odd_kind}, "H:Odd=hx "},
        {"no sections", {}, {}, ""},
    };
    // Where a section names a kind twice, both references are handed on. The header reader picks
    // the last one it can read, so dropping a repeat here could take away its fallback.
    for (const Case& c : cases)
        EXPECT_EQ(refs_text(inherited_header_footer_refs(c.earlier, c.last)), c.expected) << c.what;
}

TEST(OtherWritersTest, HeadersOfEarlierSectionsShowAndAreSaved) {
    const OpenedDocx d = open_package(test::sections_package());
    const PackageExtras& x = *d.content.package_extras;
    // The last section names just a first-page header. Section 2 names nothing, so the default
    // header and footer come from section 1.
    EXPECT_EQ(refs_text(x.header_footer_refs), "H:first=h2 H:default=h1 F:default=f1 ");
    ASSERT_TRUE(d.content.header_footers);
    const HeaderFooters& hf = *d.content.header_footers;
    ASSERT_TRUE(hf.headers[0] && hf.headers[1] && hf.footers[0]);
    EXPECT_EQ(text_of(hf.headers[0]->para(0)), "Early header");
    EXPECT_EQ(text_of(hf.headers[1]->para(0)), "Own first");
    EXPECT_EQ(text_of(hf.footers[0]->para(0)), "Early footer");
    EXPECT_TRUE(hf.title_page);

    const std::string xml = saved_part(d.content, "word/document.xml");
    // The borrowed references are written out as the last section's own, in the order of the list
    // and ahead of the page size. Their relationship ids are unchanged, since the kept
    // relationships still use them.
    EXPECT_TRUE(contains(xml, R"(<w:sectPr><w:headerReference w:type="first" r:id="h2"/>)"
                                    R"(<w:headerReference w:type="default" r:id="h1"/>)"
                                    R"(<w:footerReference w:type="default" r:id="f1"/><w:pgSz)"))
        << xml;
    // After the save nothing needs borrowing any more, and the list must still come out the same.
    // A second round therefore neither adds nor loses a reference.
    const OpenedDocx again = resave(d.content);
    ASSERT_TRUE(again.content.header_footers);
    EXPECT_EQ(text_of(again.content.header_footers->headers[0]->para(0)), "Early header");
    EXPECT_EQ(text_of(again.content.header_footers->footers[0]->para(0)), "Early footer");
    EXPECT_EQ(refs_text(again.content.package_extras->header_footer_refs), refs_text(x.header_footer_refs));
}

TEST(OtherWritersTest, OnlySectionsThatStartAPageBreakThePage) {
    // `first` is the type of the section that "b" ends and so decides the break before "b";
    // `second`, from the body's properties, decides the one before "c". A missing type means a new
    // page, as nextPage, evenPage and oddPage do. The types continuous and nextColumn break no
    // page.
    struct Case {
        const char* first;
        const char* second;
        bool b_breaks, c_breaks;
        // The default lets the other rows leave this out. The last row sets a type that would
        // start a page, to show that it has no effect on the break after "a".
        const char* opening = "continuous";
    } cases[] = {
        {"continuous", "continuous", false, false}, {"", "continuous", true, false},
        {"nextPage", "nextColumn", true, false},    {"evenPage", "oddPage", true, true},
        {"continuous", "", false, true},
        // The type of the section a break ends does not decide that break.
        {"continuous", "continuous", false, false, "nextPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second + " after " + c.opening);
        const OpenedDocx d = open_package(test::breaks_package(c.first, c.second, c.opening));
        ASSERT_EQ(d.content.size(), 3u);
        // Nothing comes before the first paragraph, so no type can put a break there.
        EXPECT_FALSE(d.content.para(0).format.page_break_before);
        EXPECT_EQ(d.content.para(1).format.page_break_before, c.b_breaks);
        EXPECT_EQ(d.content.para(2).format.page_break_before, c.c_breaks);
        // The flags have to come back from our own file as well, so the break must survive however
        // the writer expresses it.
        const OpenedDocx again = resave(d.content);
        ASSERT_EQ(again.content.size(), 3u);
        EXPECT_EQ(again.content.para(1).format.page_break_before, c.b_breaks);
        EXPECT_EQ(again.content.para(2).format.page_break_before, c.c_breaks);
    }
}

TEST(OtherWritersTest, ASectionBreakWaitsForTheTypeOfTheSectionAfterIt) {
    // The section after "a" ends at "c", two paragraphs later, and starts on the same page.
    const OpenedDocx d = open_package(test::package(test::section_end("a", "") + test::text_para("b") +
                                                    test::section_end("c", "<w:type w:val=\"continuous\"/>") +
                                                    test::text_para("d") + "<w:sectPr/>"));
    ASSERT_EQ(d.content.size(), 4u);
    // The properties at "a" have no type, which would mean a new page if they decided this break.
    // The deciding type is the one at "c", so the break has to stay pending past "b".
    EXPECT_FALSE(d.content.para(1).format.page_break_before);
    EXPECT_FALSE(d.content.para(2).format.page_break_before);
    // The body's own section properties have no type, so the section after "c" starts on a new
    // page.
    EXPECT_TRUE(d.content.para(3).format.page_break_before);
}

TEST(OtherWritersTest, ATableAfterASectionBreakStartsTheNewPage) {
    // The empty variant has a cell without any paragraph, which the file format does not allow but
    // the reader accepts. It has to supply one to carry the break, and the count of four below
    // includes it.
    for (bool empty_first_cell : {false, true}) {
        SCOPED_TRACE(empty_first_cell ? "empty first cell" : "text in the first cell");
        const OpenedDocx d = open_package(test::table_after_break_package(empty_first_cell));
        ASSERT_EQ(d.content.size(), 4u);
        ASSERT_TRUE(d.content.para(1).table_cell);
        // The break moves into the first cell's first paragraph, as the table itself has no
        // paragraph in front of it.
        EXPECT_TRUE(d.content.para(1).format.page_break_before);
        EXPECT_FALSE(d.content.para(2).format.page_break_before);
        EXPECT_FALSE(d.content.para(3).format.page_break_before);  // used up by the table

        const std::string xml = saved_part(d.content, "word/document.xml");
        // In the saved file the break sits in the first paragraph after the first cell's
        // properties.
        EXPECT_TRUE(contains(xml, "</w:tcPr><w:p><w:pPr><w:pageBreakBefore/>")) << xml;
        // Exactly one, so neither the second cell nor the paragraph after the table repeats the
        // break.
        EXPECT_EQ(count_of(xml, "<w:pageBreakBefore/>"), 1u);
        const OpenedDocx again = resave(d.content);
        ASSERT_EQ(again.content.size(), 4u);
        EXPECT_TRUE(again.content.para(1).format.page_break_before);
        EXPECT_FALSE(again.content.para(2).format.page_break_before);
    }
}

TEST(OtherWritersTest, PageBreakBeforeInATableCountsOnlyOnItsFirstParagraph) {
    const OpenedDocx d = open_package(test::package(
        test::text_para("a") + "<w:tbl><w:tr>" + "<w:tc>" + test::text_para("x", "<w:pageBreakBefore/>") +
        test::text_para("x2", "<w:pageBreakBefore/>") + "</w:tc>" +
        "<w:tc>" + test::text_para("y", "<w:pageBreakBefore/>") + "</w:tc></w:tr></w:tbl>"));
    // The input has four paragraphs: "a", "x", "x2" and "y". The fifth is added by the reader,
    // because the body ends with the table.
    ASSERT_EQ(d.content.size(), 5u);
    // All three table paragraphs ask for a break, and "x" alone keeps it. Neither a later
    // paragraph of the same cell nor one in the next cell counts.
    EXPECT_TRUE(d.content.para(1).format.page_break_before);
    EXPECT_FALSE(d.content.para(2).format.page_break_before);
    EXPECT_FALSE(d.content.para(3).format.page_break_before);
}

// Internal ids follow the comments part: p1 0, p2 1, p3 2, r 3, p4 4, p5 5.
TEST(OtherWritersTest, PointCommentsAnchorToACharacterAndAreSaved) {
    const OpenedDocx d = open_package(test::point_comments_package());
    const DocContent& c = d.content;
    ASSERT_EQ(c.size(), 5u);
    // Uses at(), so a paragraph that came out shorter than expected throws instead of reading past
    // its end.
    auto comment_at = [&](const DocContent& doc, size_t p, size_t k) { return doc.para(p).formats.at(k).comment; };
    // A comment has to sit on a character, and a point comment brings none of its own. Each row
    // gives a paragraph, a character and the comment expected there, with nullopt for a character
    // that must stay free.
    struct Place {
        size_t paragraph, offset;
        std::optional<uint16_t> comment;
    } places[] = {
        {0, 0, std::nullopt}, {0, 1, 0},            // "ab": the character before the reference
        {1, 0, 1},            {1, 1, 2},            // "cd": the one after it; the empty paragraph's next
        {3, 0, 3},            {3, 1, 4},            // "xy": x keeps its range, so the comment takes y
        {4, 0, std::nullopt},                       // the reference in deleted text goes with it
    };
    for (const Place& p : places) EXPECT_EQ(comment_at(c, p.paragraph, p.offset), p.comment) << p.paragraph << "," << p.offset;

    const std::string comments = saved_part(c, "word/comments.xml");
    for (const char* text : {"one", "two", "three", "ranged", "four"}) EXPECT_TRUE(contains(comments, text)) << text;
    // The sole reference to "five" was in deleted text. The comment goes with it instead of being
    // saved without a place.
    EXPECT_FALSE(contains(comments, "five"));
    const OpenedDocx again = resave(c);
    // Six comments went in and one was lost with the deleted text.
    EXPECT_EQ(again.content.comments.size(), 5u);
    // Numbers are handed out afresh on reading, so this compares whether each character has a
    // comment and not which one.
    for (const Place& p : places)
        EXPECT_EQ(comment_at(again.content, p.paragraph, p.offset).has_value(), p.comment.has_value())
            << p.paragraph << "," << p.offset;
}

TEST(OtherWritersTest, AnEmptyParagraphsPointCommentTakesThePreviousCharacter) {
    // The "c" in the relationships and the "c" in the comments part are separate ids: the first
    // leads to the part, the second to the comment in it.
    const OpenedDocx d = open_package(test::package(
        test::text_para("ab") + "<w:p>" + test::reference("c") + "</w:p>", {{"c", "comments", "comments.xml"}},
        {{"word/comments.xml", test::comments_part({{"c", "on b"}})}}));
    ASSERT_EQ(d.content.size(), 2u);
    // The empty paragraph offers no character, so the comment goes back across the paragraph break
    // to "b". The "a" before it stays free.
    EXPECT_EQ(d.content.para(0).formats[1].comment, 0);
    EXPECT_FALSE(d.content.para(0).formats[0].comment);
}

// The folder comes from a macro that the build has to define. Whether it exists is checked at run
// time.
std::filesystem::path corpus_file(const char* name) { return std::filesystem::path(QUORVEL_CORPUS_DIR) / name; }

TEST(OtherWritersTest, CorpusCommentsKeepBothCommentsAcrossASave) {
    // Without the sample file the test is skipped and not failed, so the suite also runs on a
    // machine that lacks the corpus.
    if (!std::filesystem::exists(corpus_file("comments.docx"))) GTEST_SKIP() << "no corpus at " << QUORVEL_CORPUS_DIR;
    // Binary mode keeps the archive's bytes from being translated on platforms that convert line
    // ends.
    std::ifstream in(corpus_file("comments.docx"), std::ios::binary);
    const OpenedDocx d = open_package(std::string(std::istreambuf_iterator<char>(in), {}));
    const OpenedDocx again = resave(d.content);
    ASSERT_EQ(again.content.comments.size(), 2u);
    EXPECT_EQ(again.content.comments.at(0).text, "A tachyon walks into a bar.");
    EXPECT_EQ(again.content.comments.at(1).text, "Fin.");
    const Paragraph& p = again.content.para(0);
    // The first comment covers characters 0 to 3 and the second starts at character 4, so the edge
    // between two ranges must not move in the save.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.formats[i].comment, 0) << i;
    EXPECT_EQ(p.formats[4].comment, 1);
}

TEST(OtherWritersTest, BordersOfCellsAndTableStylesCount) {
    const std::string single = test::cell_borders("single"), nil = test::cell_borders("nil");
    // Grid has no borders of its own and gets them from GridBase through basedOn. Loose is defined
    // but sets nothing, which is a different case from a style that the file lacks.
    const std::string styles = test::table_style("GridBase", test::style_borders("single")) +
                               test::table_style("Grid", "<w:basedOn w:val=\"GridBase\"/>") +
                               test::table_style("Plain", test::style_borders("nil")) +
                               test::table_style("Loose", "");
    // Marked as the default table style, so it applies to a table that names no style.
    const std::string default_grid = test::table_style("Fallback", test::style_borders("single"), true);
    // Each table comes down to one yes or no. Borders on more than half of the cells settle it:
    // three of four count, two of four do not. Otherwise the table's own sides go over the style's
    // one by one, so a nil top leaves five sides from Grid, while six nil sides leave none. For a
    // style the file does not define the id decides: TableNormal, in either letter case, has no
    // borders and "Missing" has them.
    struct Case {
        const char* what;
        std::string tbl_pr;
        std::vector<std::string> cells;
        // Style definitions for the generated styles part. An empty string gives a part that
        // defines no style.
        std::string styles;
        bool borders;
    } cases[] = {
        {"every cell bordered", "", {single, single, single, single}, "", true},
        {"three of four cells", "", {single, single, single, ""}, "", true},
        {"half of the cells", "", {single, single, "", ""}, "", false},
        {"nil on every cell", "", {nil, nil, nil, nil}, "", false},
        {"cells over nil table borders", "<w:tblBorders><w:top w:val=\"nil\"/></w:tblBorders>",
         {single, single, single, single}, "", true},
        {"the style's borders through basedOn", "<w:tblStyle w:val=\"Grid\"/>", {"", "", "", ""}, styles, true},
        {"a style of nil borders", "<w:tblStyle w:val=\"Plain\"/>", {"", "", "", ""}, styles, false},
        {"own nil sides over the style's", "<w:tblStyle w:val=\"Grid\"/>" + test::border_sides("nil"),
         {"", "", "", ""}, styles, false},
        {"own sides partly over the style's", "<w:tblStyle w:val=\"Grid\"/><w:tblBorders><w:top w:val=\"nil\"/>"
         "</w:tblBorders>", {"", "", "", ""}, styles, true},
        {"a defined style without borders draws none", "<w:tblStyle w:val=\"Loose\"/>", {"", "", "", ""}, styles,
         false},
        {"a style the file does not define keeps the id rule", "<w:tblStyle w:val=\"Missing\"/>",
         {"", "", "", ""}, styles, true},
        {"an undefined TableNormal draws none", "<w:tblStyle w:val=\"TableNormal\"/>", {"", "", "", ""}, styles,
         false},
        {"a defined TableNormal with borders draws them", "<w:tblStyle w:val=\"TableNormal\"/>",
         {"", "", "", ""}, test::table_style("TableNormal", test::style_borders("single")), true},
        {"the default table style", "", {"", "", "", ""}, default_grid, true},
        {"TableNormal without borders anywhere", "<w:tblStyle w:val=\"tablenormal\"/>", {"", "", "", ""}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedDocx d = open_package(test::styled_package(test::table_2x2(c.tbl_pr, c.cells), c.styles));
        ASSERT_EQ(d.content.tables.size(), 1u);
        // Tables are held by key, and the check above makes sure that the first is the sole one.
        EXPECT_EQ(d.content.tables.begin()->second.borders, c.borders);
        const std::string xml = saved_part(d.content, "word/document.xml");
        // Whatever the borders came from, cells or style, the save writes them as borders of the
        // table itself. A table without them gets no such element, so that reading it again gives
        // the same answer.
        EXPECT_EQ(contains(xml, "<w:tblBorders>"), c.borders);
        const OpenedDocx again = resave(d.content);
        ASSERT_EQ(again.content.tables.size(), 1u);
        EXPECT_EQ(again.content.tables.begin()->second.borders, c.borders);
    }
}

// Puts the look of the header's first character into one string, so a failure shows at once which
// property was lost. A document without a default header gives "no header" instead of a crash. The
// size is the number from w:sz, which counts half points, so 24 is 12 points.
std::string header_font(const OpenedDocx& d) {
    if (!d.content.header_footers || !d.content.header_footers->headers[0]) return "no header";
    const DocContent& h = *d.content.header_footers->headers[0];
    const CharFormat& f = h.para(0).formats.at(0);
    return h.fonts.name_of(f.font) + " " + std::to_string(f.size) + (f.bold ? " bold" : "") +
           (f.color ? " coloured" : "") + (h.para(0).format.alignment == Alignment::Center ? " centred" : "");
}

TEST(OtherWritersTest, HeaderStylesComeAlongOnSave) {
    const OpenedDocx d = open_package(test::header_style_package());
    // Each property comes from a different level: font and size from the document defaults, colour
    // from Normal, centring from Header, and bold from the character style Strong. Losing one link
    // of the chain would show as one missing word.
    EXPECT_EQ(header_font(d), "Liberation Serif 24 bold coloured centred");
    auto saved = save_docx(d.content);
    ASSERT_TRUE(saved.has_value());
    const std::string styles = entry(*saved, "word/styles.xml");
    // The closing tag "</w:styles>" is 11 characters long. Without it the generated part must be
    // the unchanged beginning of the saved one, as the copies are added after its last style.
    EXPECT_TRUE(styles.starts_with(write_styles_xml().substr(0, write_styles_xml().size() - 11))) << styles;
    // Copies of the header's chain, the original Normal under a new id, and the original defaults.
    for (const char* piece : {
             R"(<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="Header"/><w:basedOn w:val="HeaderandFooter"/><w:pPr>)",
             R"(<w:style xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14" w:type="paragraph" w:styleId="HeaderandFooter"><w:name w:val="Header and Footer"/><w:basedOn w:val="NormalKept"/><w:rPr><w14:ligatures)",
             R"(<w:style w:type="paragraph" w:styleId="NormalKept"><w:name w:val="NormalKept"/><w:basedOn w:val="DocDefaultsKept"/><w:rPr>)",
             R"(<w:style w:type="paragraph" w:customStyle="1" w:styleId="DocDefaultsKept"><w:name w:val="DocDefaultsKept"/><w:pPr><w:widowControl/></w:pPr><w:rPr><w:rFonts)",
             R"(<w:style w:type="character" w:styleId="Strong">)",
         })
        EXPECT_TRUE(contains(styles, piece)) << piece << "\n" << styles;
    // The copied Normal must lose its default mark, or the part would have two default paragraph
    // styles.
    EXPECT_EQ(count_of(styles, "w:default="), 1u);  // the generated Normal's
    // Header names HeaderChar as its linked style. The link is dropped and not followed, so no
    // reference is left without a target.
    EXPECT_FALSE(contains(styles, "HeaderChar"));
    // The same goes for w:next, which names BodyText, a style that the original file does not
    // define either.
    EXPECT_FALSE(contains(styles, "BodyText"));
    EXPECT_TRUE(styles.ends_with("</w:style></w:styles>"));

    const OpenedDocx again = open_package(*saved);
    // Now the look comes through the renamed styles, and it must still be the same.
    EXPECT_EQ(header_font(again), header_font(d));
    EXPECT_EQ(test::texts_of(again.content), test::texts_of(d.content));
    // Saving the reopened file writes the same styles again.
    auto third = save_docx(again.content);
    ASSERT_TRUE(third.has_value());
    // The kept ids are stable: a second save must not copy NormalKept under yet another name, or
    // the part would grow with each save.
    EXPECT_EQ(entry(*third, "word/styles.xml"), styles);
}

TEST(OtherWritersTest, HeaderStylesAreCopiedOnlyWhenNeededAndSafe) {
    // A new document and a file without headers keep the generated styles part alone.
    EXPECT_EQ(saved_part(new_document(), "word/styles.xml"), write_styles_xml());
    // This package has section breaks but no header or footer, so no kept part names a style.
    EXPECT_EQ(saved_part(open_package(test::breaks_package("", "")).content, "word/styles.xml"), write_styles_xml());
    const std::string generated = write_styles_xml();
    const std::string original = test::part_xml(
        "styles", "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/></w:style>");
    struct Case {
        const char* what;
        std::string styles;
        // Goes into the paragraph properties of a header, and the style id it names is what may
        // cause a copy.
        std::string part;
        // True in the first row alone. Nothing is copied for an id the generated part already has,
        // for one the original lacks, for a styles part cut off inside its end tag, or for one
        // whose main namespace differs from ours.
        bool copied;
    } cases[] = {
        {"a style the header names", original, "<w:pStyle w:val=\"Header\"/>", true},
        {"a generated style", original, "<w:pStyle w:val=\"Heading1\"/>", false},
        {"a style the original lacks", original, "<w:rStyle w:val=\"Missing\"/>", false},
        {"an unreadable styles part", original.substr(0, original.size() - 5), "<w:pStyle w:val=\"Header\"/>", false},
        {"another main namespace",
         std::string(test::kXmlDecl) + "<w:styles xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
         "<w:style w:styleId=\"Header\"/></w:styles>", "<w:pStyle w:val=\"Header\"/>", false},
    };
    for (const Case& c : cases) {
        const std::string part = test::part_xml("hdr", "<w:p><w:pPr>" + c.part + "</w:pPr></w:p>");
        // An empty result means that nothing has to be added and the generated part can be written
        // as it is.
        EXPECT_EQ(!styles_for_kept_parts(c.styles, generated, {part}).empty(), c.copied) << c.what;
    }
    // A base the original lacks ends the chain at the original defaults.
    const std::string missing_base = test::part_xml(
        "styles", "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:rPrDefault></w:docDefaults>"
                  "<w:style w:styleId=\"Header\"><w:name w:val=\"header\"/><w:basedOn w:val=\"Gone\"/></w:style>");
    // The header is passed as a bare fragment here, so style names are found without a full part
    // around them.
    const std::string rebased = styles_for_kept_parts(missing_base, generated, {"<w:pStyle w:val=\"Header\"/>"});
    EXPECT_TRUE(contains(rebased, R"(<w:basedOn w:val="DocDefaultsKept"/></w:style><w:style w:type="paragraph" )"
                                  R"(w:customStyle="1" w:styleId="DocDefaultsKept"><w:name w:val="DocDefaultsKept"/>)"
                                  R"(<w:rPr><w:sz w:val="30"/></w:rPr></w:style>)"))
        << rebased;
    // A basedOn cycle ends.
    const std::string cycle = test::part_xml(
        "styles", "<w:style w:styleId=\"A\"><w:basedOn w:val=\"B\"/></w:style><w:style w:styleId=\"B\">"
                  "<w:basedOn w:val=\"A\"/></w:style>");
    const std::string copied = styles_for_kept_parts(cycle, generated, {"<w:pStyle w:val=\"A\"/>"});
    // A is based on B and B on A. Each is copied once, and the walk stops on coming back to A.
    EXPECT_EQ(count_of(copied, "<w:style "), 2u) << copied;
}

// Runs a command given as words (no shell), giving its exit status and standard output.
std::pair<int, std::string> run(const std::vector<std::string>& words) {
    // popen passes the line to a shell, so each word goes in single quotes to stay one argument. A
    // quote inside a word closes the quoting, adds an escaped quote and opens it again, so it's
    // becomes 'it'\''s'.
    std::string command;
    for (const std::string& w : words) {
        command += " '";
        for (char c : w) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    std::string output;
    // Error output is joined to standard output, so it shows in failure messages. It also means
    // that a warning printed by the tool would fail an exact comparison.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, output};
    char buffer[4096];
    // Reads to the end before closing, so a command with a lot of output is not left blocked on a
    // full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // An exit status exists only for a command that ended by itself. One stopped by a signal gives
    // -1, the same as a pipe that could not be opened.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// What python-docx sees of a package: the last section's headers and footers and the chain of
// each header paragraph's style.
constexpr const char* kHeaderDump = R"(
import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[-1]
for label, part in (('header', s.header), ('first', s.first_page_header), ('footer', s.footer)):
    if part.is_linked_to_previous:
        continue
    for p in part.paragraphs:
        chain, style = [], p.style
        while style is not None:
            chain.append(style.name)
            style = style.base_style
        print(label, p.text, '<'.join(chain))
)";

// Each package saved by us opens in python-docx with its headers and header styles, and every
// part we generated passes xmllint.
TEST(OtherWritersTest, SavedPackagesPassOtherReaders) {
    // An installed interpreter is not enough, as the module has to import too. That check runs
    // only when the interpreter is there.
    const bool python = access("/usr/bin/python3", X_OK) == 0 && run({"/usr/bin/python3", "-c", "import docx"}).first == 0;
    const bool xmllint = access("/usr/bin/xmllint", X_OK) == 0;
    // One tool is enough to go on, and the loop below leaves out the checks of the other.
    if (!python && !xmllint) GTEST_SKIP() << "neither python3-docx nor xmllint is installed";
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "quorvel-other-XXXXXX").string();
    // mkdtemp writes the real name over the X characters, so it needs a writable string, and the
    // path has to be made from it afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(dir / "dump.py") << kHeaderDump;
    struct Case {
        const char* name;
        std::string package;
        // The exact output of the script, one line for each paragraph: label, text and the style
        // chain from the style itself to its last base. Parts linked to the previous section print
        // nothing, so packages without headers expect an empty string.
        const char* headers;
    } cases[] = {
        {"sections", test::sections_package(),
         "header Early header Normal\nfirst Own first Normal\nfooter Early footer Normal\n"},
        {"breaks", test::breaks_package("continuous", ""), ""},
        {"table", test::table_after_break_package(), ""},
        {"comments", test::point_comments_package(), ""},
        {"borders", test::styled_package(test::table_2x2("", std::vector<std::string>(4, test::cell_borders("single"))), ""), ""},
        {"header style", test::header_style_package(), "header Kept look Header<Header and Footer<NormalKept<DocDefaultsKept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedDocx d = open_package(c.package);
        auto saved = save_docx(d.content);
        ASSERT_TRUE(saved.has_value());
        const fs::path file = dir / (std::string(c.name) + ".docx");
        // Also closed at the end of the statement, before the reader below opens the file.
        std::ofstream(file, std::ios::binary) << *saved;
        if (python) {
            // The name "header style" puts a space in this path, which the quoting in run() keeps
            // within one argument.
            const auto [status, output] = run({"/usr/bin/python3", (dir / "dump.py").string(), file.string()});
            EXPECT_EQ(status, 0) << output;
            EXPECT_EQ(output, c.headers);
        }
        if (!xmllint) continue;
        auto reader = ZipReader::open(*saved);
        ASSERT_TRUE(reader.has_value());
        for (size_t i = 0; i < reader->size(); ++i) {
            const std::string name(reader->name(i));
            // Kept parts and the package relationships are passed on from the input as they were,
            // so they say nothing about our own XML and are left out.
            if (d.content.package_extras->kept_parts.contains(name) || name == "_rels/.rels") continue;
            // Part names contain folders, such as word/document.xml. They are rebuilt under a
            // folder for each case, so that the cases do not overwrite each other's parts.
            const fs::path part = dir / c.name / name;
            fs::create_directories(part.parent_path());
            // A part that cannot be read is written out empty. An empty file is not well-formed
            // XML, so xmllint reports it.
            std::ofstream(part, std::ios::binary) << reader->read(i).value_or("");
            const auto [status, output] = run({"/usr/bin/xmllint", "--noout", part.string()});
            EXPECT_EQ(status, 0) << name << "\n" << output;
        }
    }
    std::error_code ignored;
    // The form with an error code does not throw, so a folder that cannot be removed does not fail
    // the test.
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace quorvel
