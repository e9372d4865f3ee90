/*
 * Compares the generated styles, numbering and comments parts with their expected XML. The styles
 * part takes no input and is checked as one fixed text. The numbering part is a constant head, one
 * extra block for each numbered list and a closing tag, so the tests assemble the expected text
 * from the same pieces. The comments part depends on a map of comments and on the ids asked for,
 * and its tests cover splitting into lines, escaping and ids that must be left out.
 */
#include "docx/write_styles.h"

#include <gtest/gtest.h>

#include "write_test_helpers.h"

namespace quorvel {
namespace {

using test::contains;
using test::kDeclaration;

const std::string kExpectedStyles =
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults>)"
    R"(<w:rPrDefault><w:rPr>)"
    R"(<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri" w:eastAsia="Calibri"/>)"
    R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="id-ID"/></w:rPr></w:rPrDefault><w:pPrDefault>)"
    R"(<w:pPr><w:spacing w:after="160" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault>)"
    R"(</w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal">)"
    R"(<w:name w:val="Normal"/><w:qFormat/></w:style><w:style w:type="paragraph" w:styleId="Title">)"
    R"(<w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/>)"
    R"(<w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="0" w:after="160"/></w:pPr><w:rPr>)"
    R"(<w:sz w:val="56"/><w:szCs w:val="56"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
    R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr>)"
    R"(<w:keepNext/><w:keepLines/><w:spacing w:before="480" w:after="120"/><w:outlineLvl w:val="0"/>)"
    R"(</w:pPr><w:rPr><w:b/><w:bCs/><w:color w:val="2F5496"/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr>)"
    R"(</w:style><w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"
    R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr>)"
    R"(<w:keepNext/><w:keepLines/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="1"/></w:pPr>)"
    R"(<w:rPr><w:b/><w:bCs/><w:color w:val="2F5496"/><w:sz w:val="26"/><w:szCs w:val="26"/></w:rPr>)"
    R"(</w:style><w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/>)"
    R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr>)"
    R"(<w:keepNext/><w:keepLines/><w:spacing w:before="200" w:after="80"/><w:outlineLvl w:val="2"/></w:pPr>)"
    R"(<w:rPr><w:b/><w:bCs/><w:color w:val="1F3763"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr>)"
    R"(</w:style><w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>)"
    R"(<w:basedOn w:val="Normal"/><w:uiPriority w:val="34"/><w:qFormat/><w:pPr><w:ind w:left="720"/>)"
    R"(<w:contextualSpacing/></w:pPr></w:style></w:styles>)";

// Holds two list definitions and the bullet list, and leaves w:numbering open so that numbered
// lists can be appended. Abstract list 0 repeats three bullet signs over nine levels, and abstract
// list 1 repeats decimal, letter and roman numbering in the same rhythm. The left indent is 720 *
// (level + 1), so level 3 has 2880. The level text counts from one, so level 0 uses %1. The w:num
// with id 1 ties the bullets to abstract list 0.
const std::string kNumberingHead =
    R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/><w:lvl w:ilvl="0">)"
    R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="•"/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="720" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)"
    R"(</w:rPr></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
    R"(<w:lvlText w:val="◦"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="1440" w:hanging="360"/></w:pPr>)"
    R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:lvl><w:lvl w:ilvl="2">)"
    R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="▪"/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="2160" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)"
    R"(</w:rPr></w:lvl><w:lvl w:ilvl="3"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
    R"(<w:lvlText w:val="•"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="2880" w:hanging="360"/></w:pPr>)"
    R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:lvl><w:lvl w:ilvl="4">)"
    R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="◦"/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="3600" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)"
    R"(</w:rPr></w:lvl><w:lvl w:ilvl="5"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
    R"(<w:lvlText w:val="▪"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="4320" w:hanging="360"/></w:pPr>)"
    R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:lvl><w:lvl w:ilvl="6">)"
    R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="•"/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="5040" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)"
    R"(</w:rPr></w:lvl><w:lvl w:ilvl="7"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
    R"(<w:lvlText w:val="◦"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="5760" w:hanging="360"/></w:pPr>)"
    R"(<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:lvl><w:lvl w:ilvl="8">)"
    R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="▪"/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="6480" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)"
    R"(</w:rPr></w:lvl></w:abstractNum><w:abstractNum w:abstractNumId="1">)"
    R"(<w:multiLevelType w:val="hybridMultilevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="1440" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="2"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%3."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="2160" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="3"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%4."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="2880" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="4"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%5."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="3600" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="5"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%6."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="4320" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="6"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%7."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="5040" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="7"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%8."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="5760" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="8"><w:start w:val="1"/>)"
    R"(<w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%9."/><w:lvlJc w:val="left"/><w:pPr>)"
    R"(<w:ind w:left="6480" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId="1">)"
    R"(<w:abstractNumId w:val="0"/></w:num>)";

// A numbered list of its own that points to abstract list 1. Instances of one abstract list would
// otherwise go on counting from each other, so each of the nine levels has a start override that
// sets it back to 1.
const std::string kNumberedList2 =
    R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="1"><w:startOverride w:val="1"/>)"
    R"(</w:lvlOverride><w:lvlOverride w:ilvl="2"><w:startOverride w:val="1"/></w:lvlOverride>)"
    R"(<w:lvlOverride w:ilvl="3"><w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="4">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="5"><w:startOverride w:val="1"/>)"
    R"(</w:lvlOverride><w:lvlOverride w:ilvl="6"><w:startOverride w:val="1"/></w:lvlOverride>)"
    R"(<w:lvlOverride w:ilvl="7"><w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="8">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride></w:num>)";

// The same as the list above apart from its numId, which has to be unique because paragraphs
// choose their list by it.
const std::string kNumberedList3 =
    R"(<w:num w:numId="3"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="1"><w:startOverride w:val="1"/>)"
    R"(</w:lvlOverride><w:lvlOverride w:ilvl="2"><w:startOverride w:val="1"/></w:lvlOverride>)"
    R"(<w:lvlOverride w:ilvl="3"><w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="4">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="5"><w:startOverride w:val="1"/>)"
    R"(</w:lvlOverride><w:lvlOverride w:ilvl="6"><w:startOverride w:val="1"/></w:lvlOverride>)"
    R"(<w:lvlOverride w:ilvl="7"><w:startOverride w:val="1"/></w:lvlOverride><w:lvlOverride w:ilvl="8">)"
    R"(<w:startOverride w:val="1"/></w:lvlOverride></w:num>)";

// No argument influences the styles, so one comparison covers the whole output.
TEST(WriteStyles, FixedText) {
    EXPECT_EQ(write_styles_xml(), kDeclaration + kExpectedStyles);
}

// Even without numbered lists both definitions and the bullet list are written, so numId 1 can be
// used in a document that has only bullets.
TEST(WriteNumbering, NoNumberedLists) {
    EXPECT_EQ(write_numbering_xml(0), kDeclaration + kNumberingHead + "</w:numbering>");
}

// Since the bullets hold numId 1, numbered lists start at 2: two lists give ids 2 and 3, in that
// order. They come after the abstract definitions, as the schema requires.
TEST(WriteNumbering, TwoNumberedLists) {
    EXPECT_EQ(write_numbering_xml(2), kDeclaration + kNumberingHead + kNumberedList2 + kNumberedList3 + "</w:numbering>");
}

// Checks one level of each kind by its own text, which makes a wrong level easier to spot than in
// the full comparison.
TEST(WriteNumbering, LevelDetails) {
    const std::string xml = write_numbering_xml(0);
    // Level 3 begins the second round of bullet signs, as 3 % 3 is 0. The sign is spelled as its
    // three UTF-8 bytes, so this check does not depend on how the source file is encoded; that
    // piece is an ordinary literal because raw strings do not interpret \x.
    EXPECT_TRUE(contains(xml, R"(<w:lvl w:ilvl="3"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
                              "<w:lvlText w:val=\"\xE2\x80\xA2\"/>"
                              R"(<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="2880" w:hanging="360"/>)"));
    // Level 8 is the last one: 8 % 3 is 2, which selects roman numbering, and the indent is 720 *
    // 9 = 6480.
    EXPECT_TRUE(contains(xml, R"(<w:lvl w:ilvl="8"><w:start w:val="1"/><w:numFmt w:val="lowerRoman"/>)"
                              R"(<w:lvlText w:val="%9."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="6480" )"));
}

// A line break in the comment's text starts a new paragraph, it is not written as a character.
// With no date the w:date attribute is dropped, whereas empty initials are still written as an
// attribute.
TEST(WriteComments, TwoLinesWithoutDate) {
    std::map<uint16_t, Comment> comments{{0, Comment{"Reviewer", "", "", "first\nsecond"}}};
    EXPECT_EQ(write_comments_xml(comments, {0}),
              kDeclaration +
                  R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                  R"(<w:comment w:id="0" w:author="Reviewer" w:initials="">)"
                  R"(<w:p><w:r><w:t xml:space="preserve">first</w:t></w:r></w:p>)"
                  R"(<w:p><w:r><w:t xml:space="preserve">second</w:t></w:r></w:p></w:comment></w:comments>)");
}

TEST(WriteComments, DateEscapingEmptyLinesAndSkippedIds) {
    // The map and the id list passed below overlap only in part: 1 is asked for but has no entry,
    // and 11 has an entry but is not asked for. Only 2 and 9 are in both and may appear.
    std::map<uint16_t, Comment> comments{
        {2, Comment{"A \"B\" & C", "<i>", "2024-01-02T03:04:05Z", ""}},
        {9, Comment{"Z", "Z", "", "x\n"}},
        {11, Comment{"not started", "", "", "y"}},
    };
    const std::string xml = write_comments_xml(comments, {1, 2, 9});
    // Quotes, the ampersand and angle brackets must be escaped inside attributes. A comment
    // without text still gets one paragraph with an empty run, so its element is not left without
    // content.
    EXPECT_TRUE(contains(xml, R"(<w:comment w:id="2" w:author="A &quot;B&quot; &amp; C" w:initials="&lt;i&gt;" )"
                              R"(w:date="2024-01-02T03:04:05Z"><w:p><w:r><w:t xml:space="preserve"></w:t></w:r></w:p>)"
                              R"(</w:comment>)"));
    // The text "x\n" gives two paragraphs, the second one empty, so a line break at the end is not
    // swallowed. The expected text runs on to the closing w:comments, which shows that comment 9
    // is the last one written.
    EXPECT_TRUE(contains(xml, R"(<w:comment w:id="9" w:author="Z" w:initials="Z"><w:p><w:r>)"
                              R"(<w:t xml:space="preserve">x</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">)"
                              R"(</w:t></w:r></w:p></w:comment></w:comments>)"));
    // The closing quote belongs to the search text; without it, id 1 would also match 11.
    EXPECT_FALSE(contains(xml, R"(w:id="1")"));
    EXPECT_FALSE(contains(xml, R"(w:id="11")"));
    // Ascending order.
    EXPECT_LT(xml.find(R"(w:id="2")"), xml.find(R"(w:id="9")"));
}

}  // namespace
}  // namespace quorvel
