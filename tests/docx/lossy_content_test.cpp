// Content of other programs' files that the model holds only simplified: the reader says so,
// and what it can keep (comments, table borders, language, symbols, Strict packages, list
// levels without markers) survives a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "doc/document.h"
#include "docx/body_reader.h"
#include "docx/strict_package.h"
#include "other_writers_fixtures.h"

namespace quorvel {
namespace {

using test::open_package;
using test::package;
using test::resave;
using test::text_para;
using test::texts_of;

using test::contains;
using test::count_of;

// Both arguments go into the XML as they are, so a caller escapes what needs it. An empty rpr
// still writes an empty rPr element. The result is a bare run, which the cases wrap in a
// paragraph, a hyperlink or a tracked insertion.
std::string run(const std::string& rpr, const std::string& text) {
    return "<w:r><w:rPr>" + rpr + "</w:rPr><w:t>" + text + "</w:t></w:r>";
}

// Builds a whole paragraph, so cases join several fields by plain concatenation. The field spans
// five runs: begin, instruction, separate, result, end. The instruction keeps its spaces through
// xml:space, which lets a case such as "  " reach the reader as a blank instruction.
std::string complex_field(const std::string& instruction, const std::string& result) {
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
           instruction + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

// The same kind of field in its one-element form: the instruction is an attribute here and the
// result is the element's content. The reader has to treat both forms alike, so the cases below
// mix them.
std::string simple_field(const std::string& instruction, const std::string& result) {
    return "<w:p><w:fldSimple w:instr=\"" + instruction + "\"><w:r><w:t>" + result + "</w:t></w:r></w:fldSimple></w:p>";
}

std::string section(const std::string& text, const std::string& sect_pr) { return test::section_end(text, sect_pr); }

// The layout of the last section in the cases that compare sections. Sizes are in twips: 11906 by
// 16838 is 595.3 by 841.9 points, and the margins are 1440, one inch. An earlier section is quiet
// or reported by whether it differs from this.
const std::string kA4 = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                        "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\"/>";

// A case pairs a body with the exact warnings and paragraph texts expected from it. The text must
// come through whether or not something is reported. Field names match in any letter case, as
// "hyperlink x" and "sectionpages" show, and a HYPERLINK field yields two warnings, 3 as a link
// and 4 as a field.
TEST(LossyContentTest, EachSimplifiedKindIsReportedOnceInFirstSeenOrder) {
    using W = std::vector<DocWarning>;
    // Stands for a quiet first read in the cases and for the second read of every case, which has
    // to be quiet too.
    const W none;
    // The warnings are in the order met, not sorted: the last case expects 6, 2, 3, 4, 0 for
    // superscript, insertion, link, field and nested table. The second link and the subscript at
    // its end repeat kinds already seen and add nothing.
    struct Case {
        const char* what;
        std::string body;
        W warnings;
        std::vector<std::string> texts;
    } cases[] = {
        {"plain text", text_para("a"), none, {"a"}},
        {"a link to a relationship", "<w:p><w:hyperlink r:id=\"rId9\">" + run("", "site") + "</w:hyperlink></w:p>",
         {3}, {"site"}},
        {"a link to a bookmark", "<w:p><w:hyperlink w:anchor=\"top\">" + run("", "up") + "</w:hyperlink></w:p>", {3},
         {"up"}},
        {"a hyperlink element that links nowhere", "<w:p><w:hyperlink>" + run("", "x") + "</w:hyperlink></w:p>", none,
         {"x"}},
        {"a HYPERLINK field", complex_field(" HYPERLINK \"https://example.org\" ", "ex"), {3, 4}, {"ex"}},
        {"a simple HYPERLINK field", simple_field("hyperlink x", "ex"), {3, 4}, {"ex"}},
        {"a TOC field", complex_field(" TOC \\o \"1-3\" ", "Contents"), {4}, {"Contents"}},
        {"REF, PAGEREF and SEQ", complex_field("REF _Ref1 \\h", "Table 1") + complex_field("PAGEREF _Ref1", "3") +
                                     simple_field(" SEQ Figure \\* ARABIC ", "2"),
         {4}, {"Table 1", "3", "2"}},
        {"a DATE field", simple_field("DATE \\@ \"d MMMM yyyy\"", "4 January 2027"), {4}, {"4 January 2027"}},
        {"page fields stay quiet", complex_field(" PAGE ", "1") + simple_field("NUMPAGES", "9") +
                                       complex_field("sectionpages", "2"),
         none, {"1", "9", "2"}},
        {"a field without an instruction", complex_field("  ", "r"), none, {"r"}},
        {"a field inside another's instruction",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>IF </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>odd</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         {4}, {"odd"}},
        {"a landscape section before a portrait one",
         section("wide", "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>") + text_para("tall") +
             "<w:sectPr>" + kA4 + "</w:sectPr>",
         {5}, {"wide", "tall"}},
        {"other margins before", section("a", "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"720\"/>") +
                                     text_para("b") + "<w:sectPr>" + kA4 + "</w:sectPr>",
         {5}, {"a", "b"}},
        {"the orientation alone", section("a", "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/>") +
                                      text_para("b") + "<w:sectPr>" + kA4 + "</w:sectPr>",
         {5}, {"a", "b"}},
        {"two columns in the last section", text_para("a") + "<w:sectPr>" + kA4 + "<w:cols w:num=\"2\"/></w:sectPr>",
         {5}, {"a"}},
        {"two columns in an earlier section", section("a", kA4 + "<w:cols w:num=\"2\" w:space=\"720\"/>") +
                                                  text_para("b") + "<w:sectPr>" + kA4 + "</w:sectPr>",
         {5}, {"a", "b"}},
        {"sections of one layout", section("a", kA4 + "<w:cols w:space=\"720\"/>") +
                                       section("b", "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:cols w:num=\"1\"/>") +
                                       text_para("c") + "<w:sectPr>" + kA4 + "</w:sectPr>",
         none, {"a", "b", "c"}},
        {"an earlier section in the same page written in points",
         section("a", "<w:pgSz w:w=\"595.3pt\" w:h=\"841.9pt\"/>") + text_para("b") + "<w:sectPr>" + kA4 + "</w:sectPr>",
         none, {"a", "b"}},
        {"superscript", "<w:p>" + run("", "m") + run("<w:vertAlign w:val=\"superscript\"/>", "2") + "</w:p>", {6},
         {"m2"}},
        {"subscript", "<w:p>" + run("<w:vertAlign w:val=\"subscript\"/>", "i") + "</w:p>", {6}, {"i"}},
        {"a raised position", "<w:p>" + run("<w:position w:val=\"6\"/>", "up") + "</w:p>", {6}, {"up"}},
        {"a lowered position in points", "<w:p>" + run("<w:position w:val=\"-3pt\"/>", "dn") + "</w:p>", {6}, {"dn"}},
        {"baseline and position 0", "<w:p>" + run("<w:vertAlign w:val=\"baseline\"/><w:position w:val=\"0\"/>", "flat") +
                                        "</w:p>",
         none, {"flat"}},
        {"superscript only on a paragraph mark",
         "<w:p><w:pPr><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:pPr>" + run("", "t") + "</w:p>", none,
         {"t"}},
        {"kinds in the order met",
         "<w:p>" + run("<w:vertAlign w:val=\"superscript\"/>", "1") +
             "<w:ins w:id=\"1\" w:author=\"A\">" + run("", "n") + "</w:ins><w:hyperlink r:id=\"rId9\">" + run("", "l") +
             "</w:hyperlink></w:p>" + complex_field("TOC", "c") +
             "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + text_para("in") + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>" +
             "<w:p><w:hyperlink w:anchor=\"x\">" + run("<w:vertAlign w:val=\"subscript\"/>", "again") +
             "</w:hyperlink></w:p>",
         {6, 2, 3, 4, 0}, {"1nl", "c", "in", "again"}},
    };
    // The section cases mark what counts as a difference. A landscape flag alone is reported
    // although width and height agree, and so are two columns, even in the last section. Column
    // spacing without a count, a count of 1, a section with no margins given, and the same page
    // written in points all stay quiet: 595.3pt times 20 is 11906 twips.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedDocx d = open_package(package(c.body));
        // Comparing whole vectors checks order and the absence of repeats together. Three fields
        // of one kind in the "REF, PAGEREF and SEQ" body must therefore give a single 4.
        EXPECT_EQ(d.warnings, c.warnings);
        std::vector<std::string> texts = texts_of(d.content);
        // Drops at most one empty paragraph at the end, and just when the case does not list one
        // itself. An empty paragraph elsewhere stays in the list and fails the comparison.
        if (!texts.empty() && texts.back().empty() && (c.texts.empty() || !c.texts.back().empty())) texts.pop_back();
        EXPECT_EQ(texts, c.texts);
        // What the model holds comes back; the simplified content is gone, so nothing is reported.
        const OpenedDocx again = resave(d.content);
        // Compared with the untrimmed content of the first read, so a trailing empty paragraph
        // must survive the save as well.
        EXPECT_EQ(texts_of(again.content), texts_of(d.content));
        EXPECT_EQ(again.warnings, none);
    }
}

// How many characters each comment holds.
std::vector<size_t> comment_sizes(const DocContent& c) {
    // Indexed by comment id, so the length is the highest id plus one: ids 0 and 1 give two
    // entries. This relies on the comments being held in key order. An id with no text keeps its
    // 0, and a document without comments gives an empty vector, since rbegin must not be read
    // there.
    std::vector<size_t> sizes(c.comments.empty() ? 0 : c.comments.rbegin()->first + 1u, 0);
    // There is one format per character, so counting formats counts characters. A comment id past
    // the highest known one is skipped instead of writing outside the vector.
    for (const ParagraphRef& p : c.paragraphs)
        for (const CharFormat& f : p->formats)
            if (f.comment && *f.comment < sizes.size()) ++sizes[*f.comment];
    return sizes;
}

// Nesting calls puts several comments on the same text: range("0", range("1", x)) opens 0 then 1
// and closes 1 then 0. An empty inner text leaves the two marks side by side. The reference run is
// not included, so a case adds it separately.
std::string range(const std::string& id, const std::string& inner) {
    return "<w:commentRangeStart w:id=\"" + id + "\"/>" + inner + "<w:commentRangeEnd w:id=\"" + id + "\"/>";
}

// A character holds at most one comment, so comments that share text must be spread out. In "Hi
// text more" both cover "text": comment 0 keeps its four characters and comment 1 moves to the
// free space after them, giving sizes 4 and 1. With no free character around "ab", the two split
// it and hold one each.
TEST(LossyContentTest, CommentsOnTheSameTextAreAllKept) {
    // The reference runs follow the closed ranges in the cases with two or more comments. The case
    // with three comments adds the reference for 2 itself.
    const std::string refs = test::reference("0") + test::reference("1");
    // The sizes and the owners describe the same result twice: sizes cover the whole document by
    // comment, owners cover paragraph 0 by character. In "a later range around more text" comment
    // 1 takes "abcd", so comment 0 falls back to the "x" before it: sizes 1 and 4, owners 0, 1, 1,
    // 1, 1.
    struct Case {
        const char* what;
        std::string body;
        size_t comments;
        std::vector<size_t> sizes;          // characters held by comment 0, 1, ...
        std::vector<std::string> owner_of;  // per character of paragraph 0: the comment, or "-"
    } cases[] = {
        {"a reply on the same text", "<w:p><w:r><w:t>Hi </w:t></w:r><w:commentRangeStart w:id=\"0\"/>"
                                     "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>text</w:t></w:r>"
                                     "<w:commentRangeEnd w:id=\"0\"/><w:commentRangeEnd w:id=\"1\"/>" +
                                         refs + "<w:r><w:t> more</w:t></w:r></w:p>",
         2, {4, 1}, {"-", "-", "-", "0", "0", "0", "0", "1", "-", "-", "-", "-"}},
        {"the reply's range closed first", "<w:p><w:commentRangeStart w:id=\"0\"/><w:commentRangeStart w:id=\"1\"/>"
                                           "<w:r><w:t>ab</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
                                           "<w:commentRangeEnd w:id=\"0\"/>" + refs + "<w:r><w:t>c</w:t></w:r></w:p>",
         2, {2, 1}, {"0", "0", "1"}},
        {"no free character but the range's", "<w:p>" + range("0", range("1", "<w:r><w:t>ab</w:t></w:r>")) + refs +
                                                  "</w:p>",
         2, {1, 1}, {"0", "1"}},
        {"a later range around more text", "<w:p><w:r><w:t>x</w:t></w:r><w:commentRangeStart w:id=\"0\"/>"
                                           "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>ab</w:t></w:r>"
                                           "<w:commentRangeEnd w:id=\"0\"/><w:r><w:t>cd</w:t></w:r>"
                                           "<w:commentRangeEnd w:id=\"1\"/>" + refs + "</w:p>",
         2, {1, 4}, {"0", "1", "1", "1", "1"}},
        {"overlapping ranges keep their own parts", "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>ab</w:t></w:r>"
                                                    "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>cd</w:t></w:r>"
                                                    "<w:commentRangeEnd w:id=\"0\"/><w:r><w:t>ef</w:t></w:r>"
                                                    "<w:commentRangeEnd w:id=\"1\"/>" + refs + "</w:p>",
         2, {2, 4}, {"0", "0", "1", "1", "1", "1"}},
        {"a range around no text is a point at its reference",
         "<w:p><w:r><w:t>ab</w:t></w:r>" + range("0", "") + test::reference("0") + "<w:r><w:t>c</w:t></w:r></w:p>", 1,
         {1}, {"-", "0", "-"}},
        {"three on the same text", "<w:p><w:r><w:t>p</w:t></w:r>" + range("0", range("1", range("2", "<w:r><w:t>ab</w:t></w:r>"))) +
                                       refs + test::reference("2") + "<w:r><w:t>q</w:t></w:r></w:p>",
         3, {2, 1, 1}, {"1", "0", "0", "2"}},
    };
    // Two more placements are fixed by the table. With three comments on "ab" between "p" and "q",
    // comment 0 keeps "ab", 1 goes to the "p" before and 2 to the "q" after. A range around
    // nothing is held by the character just before its reference, the "b" of "abc".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> comments;
        // The ids run from 0 without gaps and match the ids used in the bodies, so the index into
        // the expected sizes is the comment's id.
        for (size_t i = 0; i < c.comments; ++i) comments.emplace_back(std::to_string(i), "note " + std::to_string(i));
        // The comments part has to be both related to the main document and present in the
        // package; the two lists supply one each.
        const std::string bytes = package(c.body, {{"c", "comments", "comments.xml"}},
                                          {{"word/comments.xml", test::comments_part(comments)}});
        const OpenedDocx d = open_package(bytes);
        EXPECT_EQ(comment_sizes(d.content), c.sizes);
        // The exact owner is checked as well as the counts, because equal counts could hide a
        // comment placed on the wrong characters.
        std::vector<std::string> owners;
        for (const CharFormat& f : d.content.para(0).formats)
            owners.push_back(f.comment ? std::to_string(*f.comment) : "-");
        EXPECT_EQ(owners, c.owner_of);
        // Every comment is saved and comes back on text.
        const OpenedDocx again = resave(d.content);
        EXPECT_EQ(again.content.comments.size(), c.comments);
        // The second read is held to less than the first: no exact owners, but as many entries as
        // comments and none of them 0. The length check matters because none_of is true for an
        // empty vector.
        const std::vector<size_t> sizes = comment_sizes(again.content);
        EXPECT_EQ(sizes.size(), c.comments);
        EXPECT_TRUE(std::none_of(sizes.begin(), sizes.end(), [](size_t n) { return n == 0; }));
        EXPECT_EQ(texts_of(again.content), texts_of(d.content));
    }
}

// The language comes from the document defaults alone. One found only in a style, an empty value,
// defaults that name none, or a package without styles all lead to the fallback tag in the saved
// styles part.
TEST(LossyContentTest, TheDocumentKeepsItsOwnLanguage) {
    // The tag a new document is saved with, as the last check of this test shows, and so the
    // fallback for files that declare no language.
    const std::string id_id = "<w:lang w:val=\"id-ID\"/>";
    // Puts the given run properties where a styles part declares its defaults. Passing a font size
    // instead of a language gives defaults that exist but say nothing about language.
    auto with_defaults = [](const std::string& rpr) {
        return test::styled_package(text_para("x"),
                                    "<w:docDefaults><w:rPrDefault><w:rPr>" + rpr + "</w:rPr></w:rPrDefault></w:docDefaults>");
    };
    // The expected string is the whole element as saved, so attribute order, absent attributes and
    // escapes all count. With only an East Asian tag in the file, no Latin tag may be added to the
    // element.
    struct Case {
        const char* what;
        std::string bytes;
        std::string lang;
    } cases[] = {
        {"all three tags", with_defaults("<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>"),
         "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>"},
        {"only the Latin one", with_defaults("<w:lang w:val=\"en-GB\"/>"), "<w:lang w:val=\"en-GB\"/>"},
        {"only the East Asian one", with_defaults("<w:lang w:eastAsia=\"ja-JP\"/>"), "<w:lang w:eastAsia=\"ja-JP\"/>"},
        {"a value needing escapes", with_defaults("<w:lang w:val=\"a&amp;&quot;b\"/>"), "<w:lang w:val=\"a&amp;&quot;b\"/>"},
        {"defaults without a language", with_defaults("<w:sz w:val=\"24\"/>"), id_id},
        {"an empty language", with_defaults("<w:lang w:val=\"\"/>"), id_id},
        {"a language only in a style",
         test::styled_package(text_para("x"), "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:rPr>"
                                              "<w:lang w:val=\"fr-FR\"/></w:rPr></w:style>"),
         id_id},
        {"no styles part", package(text_para("x")), id_id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedDocx d = open_package(c.bytes);
        const std::string styles = test::saved_part(d.content, "word/styles.xml");
        EXPECT_TRUE(contains(styles, c.lang)) << styles;
        // Works both ways: the fallback must be there when it is expected and must be absent when
        // the document has its own language, so the two can never stand side by side.
        EXPECT_EQ(contains(styles, id_id), c.lang == id_id);
        // The saved file declares it again, so a second save keeps it too.
        EXPECT_EQ(test::saved_part(resave(d.content).content, "word/styles.xml"), styles);
    }
    EXPECT_TRUE(contains(test::saved_part(new_document(), "word/styles.xml"), id_id));
}

// A reader that does not know the Choice must take the Fallback. The text forms become ordinary
// characters and leave no trace of the alternative in the saved file, while a drawing is kept as
// an object.
TEST(LossyContentTest, AlternativeSymbolsAreReadAsTheirFallbackText) {
    // Spelled as its four UTF-8 bytes. The fallback may give it as text or as a symbol with the
    // hexadecimal code 1F600, and both must end in these same bytes.
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
    // Wraps both branches in a single run, so a fallback holds run content such as text, a tab or
    // a symbol, not runs of its own.
    auto alternate = [](const std::string& choice, const std::string& fallback) {
        return "<w:r><mc:AlternateContent><mc:Choice Requires=\"w16se\">" + choice + "</mc:Choice><mc:Fallback>" +
               fallback + "</mc:Fallback></mc:AlternateContent></w:r>";
    };
    const std::string sym_ex = "<w16se:symEx w16se:font=\"Segoe UI Emoji\" w16se:char=\"1F600\"/>";
    // The extent is in EMU, 914400 to the inch, so the drawing is one inch wide and half an inch
    // high.
    const std::string drawing = "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/></wp:inline></w:drawing>";
    // Expected text and object count are for the body with the alternative in it twice. A tab
    // followed by the Symbol character F0B7 yields just the tab, so "a", two tabs and "b" are
    // expected.
    struct Case {
        const char* what;
        std::string runs;
        std::string text;
        size_t objects;
    } cases[] = {
        {"text in the fallback", alternate(sym_ex, "<w:t>" + emoji + "</w:t>"), "a" + emoji + emoji + "b", 0},
        {"a symbol in the fallback", alternate(sym_ex, "<w:sym w:font=\"Segoe UI Emoji\" w:char=\"1F600\"/>"),
         "a" + emoji + emoji + "b", 0},
        {"a tab and a private-use symbol", alternate(sym_ex, "<w:tab/><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>"),
         "a\t\tb", 0},
        {"an empty fallback", alternate(sym_ex, ""), "ab", 0},
        {"a drawing stays an object", alternate(drawing, "<w:pict/>"), "a", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeating the runs shows that the reader leaves one alternative in a clean state for the
        // next. The "a" and "b" around them show that nothing beside them is swallowed.
        const std::string body = "<w:p>" + run("", "a") + c.runs + c.runs + run("", "b") + "</w:p>";
        const OpenedDocx d = open_package(package(body));
        EXPECT_EQ(d.content.objects.size(), c.objects);
        EXPECT_EQ(test::text_of(d.content.para(0)), c.text);
        // The checks after this are about text in a single paragraph. With drawings, paragraph 0
        // holds just "a" and the objects are counted above.
        if (c.objects != 0) continue;
        EXPECT_EQ(d.content.size(), 1u);
        const std::string xml = test::saved_part(d.content, "word/document.xml");
        EXPECT_FALSE(contains(xml, "AlternateContent"));
        EXPECT_EQ(test::text_of(resave(d.content).content.para(0)), c.text);
    }
}

// A Strict package as a writer of that class lays it out: Strict names everywhere, lengths in
// universal measures, a conformance mark on the root.
std::string strict_package() {
    // These two namespaces are the Strict ones and reach the document, the settings and all
    // relationship types below. The content types and the relationship parts' own namespace are
    // the same in both classes of package.
    const std::string w = "http://purl.oclc.org/ooxml/wordprocessingml/main";
    const std::string r = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    const std::string types =
        std::string(test::kXmlDecl) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";
    // The properties relationship stands before the main document's and has the higher id, so the
    // main part has to be found by its type and not by position.
    const std::string package_rels =
        std::string(test::kXmlDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"" + r + "/extendedProperties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const std::string main_rels =
        std::string(test::kXmlDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + r + "/settings\" Target=\"settings.xml\"/></Relationships>";
    // The lengths use many units on purpose. In twips, 612pt is 12240, 11in is 15840, and 2.54cm,
    // 25.4mm, 6pc and 6pi are each 1440. The header distance of 35.4pt is 708 and the footer
    // distance of 0.5in is 720.
    const std::string document =
        std::string(test::kXmlDecl) + "<w:document xmlns:r=\"" + r + "\" xmlns:w=\"" + w +
        "\" w:conformance=\"strict\"><w:body><w:p><w:pPr><w:spacing w:after=\"8pt\"/><w:ind w:left=\"0.5in\"/></w:pPr>"
        "<w:r><w:rPr><w:sz w:val=\"14pt\"/></w:rPr><w:t>Strict</w:t></w:r></w:p>"
        "<w:sectPr><w:pgSz w:w=\"612pt\" w:h=\"11in\"/><w:pgMar w:top=\"2.54cm\" w:right=\"25.4mm\" w:bottom=\"6pc\" "
        "w:left=\"6pi\" w:header=\"35.4pt\" w:footer=\"0.5in\"/></w:sectPr></w:body></w:document>";
    return test::make_zip({{"[Content_Types].xml", types},
                           {"_rels/.rels", package_rels},
                           {"word/_rels/document.xml.rels", main_rels},
                           {"word/document.xml", document},
                           {"word/settings.xml", std::string(test::kXmlDecl) + "<w:settings xmlns:w=\"" + w +
                                                     "\"><w:zoom w:percent=\"100%\"/></w:settings>"},
                           {"docProps/app.xml", std::string(test::kXmlDecl) +
                                                    "<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/"
                                                    "extendedProperties\"><Pages>1</Pages></Properties>"}});
}

// Follows one package through read, save and second read. The measures must arrive as the model's
// whole numbers, and the saved parts must carry Transitional names throughout, including parts the
// model passes along such as the settings and the properties.
TEST(LossyContentTest, StrictPackagesReadTheirMeasuresAndSaveTransitional) {
    const OpenedDocx d = open_package(strict_package());
    EXPECT_EQ(d.content.page_setup, (PageSetup{12240, 15840, 1440, 1440, 1440, 1440}));
    // An assertion and not an expectation, because the next lines dereference the extras.
    ASSERT_TRUE(d.content.package_extras);
    EXPECT_EQ(d.content.package_extras->header_distance, 708u);
    EXPECT_EQ(d.content.package_extras->footer_distance, 720u);
    const Paragraph& p = d.content.para(0);
    EXPECT_EQ(test::text_of(p), "Strict");
    // Character size counts half-points, so 14pt is 28. Paragraph spacing counts twips, so 8pt is
    // 160.
    EXPECT_EQ(p.formats.at(0).size, 28);
    EXPECT_EQ(p.format.space_after, 160);
    EXPECT_EQ(p.format.list_level, 1);  // 720 twips of indent
    auto saved = save_docx(d.content);
    ASSERT_TRUE(saved.has_value());
    const auto entries = test::read_package(*saved).bytes;
    // Looks through every part of the saved package, since one leftover Strict name or mark would
    // mix the two classes.
    for (const auto& [name, bytes] : entries) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(contains(bytes, "purl.oclc.org"));
        EXPECT_FALSE(contains(bytes, "conformance"));
    }
    // More than the host and the year changes here: the Strict extendedProperties becomes the
    // hyphenated extended-properties.
    EXPECT_TRUE(contains(entries.at("_rels/.rels"),
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "extended-properties\""));
    EXPECT_TRUE(contains(entries.at("_rels/.rels"),
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "officeDocument\""));
    EXPECT_TRUE(contains(entries.at("word/document.xml"),
                               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""));
    EXPECT_TRUE(contains(entries.at("docProps/app.xml"),
                               "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""));
    EXPECT_TRUE(contains(entries.at("word/settings.xml"), "<w:zoom w:percent=\"100%\"/>"));
    const OpenedDocx again = open_package(*saved);
    EXPECT_EQ(again.content.page_setup, d.content.page_setup);
    EXPECT_EQ(texts_of(again.content), texts_of(d.content));
    EXPECT_EQ(again.content.para(0).formats.at(0).size, 28);
}

// The replacement works on raw text, with either kind of quote and several names in one string. A
// known name must end where the match ends or go on with a path, so "mainly" is not taken for
// "main", "chartDrawing" is not cut to "chart", and "/header" is kept after the relationships
// name. Unknown names pass unchanged.
TEST(LossyContentTest, NamesOfStrictPackagesTurnTransitional) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"",
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""},
        {"Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/header\"",
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\""},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties",
         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"},
        {"'http://purl.oclc.org/ooxml/drawingml/chart' 'http://purl.oclc.org/ooxml/drawingml/chartDrawing'",
         "'http://schemas.openxmlformats.org/drawingml/2006/chart' "
         "'http://schemas.openxmlformats.org/drawingml/2006/chartDrawing'"},
        {"\"http://purl.oclc.org/ooxml/unknown/thing\"", "\"http://purl.oclc.org/ooxml/unknown/thing\""},
        {"\"http://purl.oclc.org/ooxml/drawingml/mainly\"", "\"http://purl.oclc.org/ooxml/drawingml/mainly\""},
        {"no names", "no names"},
    };
    for (const Case& c : cases) EXPECT_EQ(transitional_names(c.in), c.out) << c.in;
    EXPECT_TRUE(is_strict_root(" xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\""));
    EXPECT_FALSE(is_strict_root(" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""));
}

// The conformance mark goes from the root's attributes, and nothing else does: not a value that
// holds the word, not another attribute. A root whose values are the word over and over is read
// in one pass.
TEST(LossyContentTest, TheRootLosesItsConformanceMarkOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Starts with a space, as attributes do after the root's name, so the expected strings also
    // fix what white space remains once the mark is taken out.
    const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The mark is found with a prefix or without, in either quotes and with spaces around the
    // equals sign. One gap goes with it, so its neighbours stay separated and no space is left at
    // the end. A value that never closes leaves the string as it was.
    const std::vector<Case> cases = {
        {ns + " w:conformance=\"strict\"", ns},
        {" w:conformance='strict'" + ns, ns},
        {ns + "\n  conformance = \"strict\" mc:Ignorable=\"w14\"", ns + "\n  mc:Ignorable=\"w14\""},
        {ns + " w:note=\"a w:conformance='x'\"", ns + " w:note=\"a w:conformance='x'\""},
        {ns + " w:nonconformance=\"1\"", ns + " w:nonconformance=\"1\""},
        {ns + " w:conformance=\"unclosed", ns + " w:conformance=\"unclosed"},
        {"", ""},
    };
    for (const Case& c : cases) {
        PackageExtras extras;
        extras.root_attributes = c.in;
        make_transitional(extras);
        EXPECT_EQ(extras.root_attributes, c.out) << c.in;
    }
    std::string flood;
    // Makes 400000 times 11, or 4.4 million characters. A search that started over at each
    // occurrence would take time growing with the square of that; nothing here measures time, so
    // it would show as a very slow test.
    for (int i = 0; i < 400000; ++i) flood += "conformance";
    PackageExtras extras;
    // The mark stands between two floods, so the scan must cross the first to reach it and then
    // carry the second over unchanged.
    extras.root_attributes = ns + " w:a=\"" + flood + "\" w:conformance=\"strict\" w:b=\"" + flood + "\"";
    make_transitional(extras);
    EXPECT_EQ(extras.root_attributes, ns + " w:a=\"" + flood + "\" w:b=\"" + flood + "\"");
}

TEST(LossyContentTest, ListLevelsWithoutMarkersKeepTheirIndent) {
    // The last argument is the finished lvlText element and not its value, so a case can leave the
    // value empty or leave the attribute out.
    auto level = [](int ilvl, const std::string& fmt, const std::string& text) {
        return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:numFmt w:val=\"" + fmt + "\"/>" + text + "</w:lvl>";
    };
    // Level 0 has a real bullet. The others show no marker in three ways: a bullet with empty
    // text, the format "none" although a text is given, and a decimal level whose text has no
    // value.
    const std::string numbering = test::part_xml(
        "numbering", "<w:abstractNum w:abstractNumId=\"0\">" + level(0, "bullet", "<w:lvlText w:val=\"\xE2\x80\xA2\"/>") +
                         level(1, "bullet", "<w:lvlText w:val=\"\"/>") + level(2, "none", "<w:lvlText w:val=\"x\"/>") +
                         level(3, "decimal", "<w:lvlText/>") + "</w:abstractNum>"
                         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    auto listed = [](int ilvl, const std::string& text) {
        return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) +
               "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    const std::string body = listed(0, "item") + listed(1, "continued") + listed(2, "none") + listed(3, "blank");
    const OpenedDocx d = open_package(package(body, {{"n", "numbering", "numbering.xml"}},
                                              {{"word/numbering.xml", numbering}}));
    struct Expected {
        ListKind kind;
        uint8_t level;
    };
    // A paragraph without a marker leaves the list but keeps its place, as a level one higher than
    // its ilvl: 1, 2 and 3 become 2, 3 and 4. The bulleted item keeps level 0.
    const Expected expected[] = {{ListKind::Bullet, 0}, {ListKind::None, 2}, {ListKind::None, 3}, {ListKind::None, 4}};
    // Shared by the first read and the read after saving, so both are held to the same kinds and
    // levels.
    auto check = [&](const DocContent& c) {
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.para(i).format.list_kind, expected[i].kind);
            EXPECT_EQ(c.para(i).format.list_level, expected[i].level);
        }
    };
    check(d.content);
    const std::string xml = test::saved_part(d.content, "word/document.xml");
    // Just the bulleted item may be saved as a list member. The other three have to carry their
    // indent without numbering, and the check after this shows that it is read back as the same
    // level.
    EXPECT_EQ(count_of(xml, "<w:numPr>"), 1u) << xml;
    check(resave(d.content).content);
}

}  // namespace
}  // namespace quorvel
