/*
 * Checks how the parts of a package are found and read: a relationship's target is resolved
 * against the folder of its source part, the name of the matching relationships part is derived,
 * the relationships are parsed, and a part's bytes are turned into text. The tests do not depend
 * on each other. They work on strings and on a small map built in memory, so no archive is needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "docx/parts.h"

using namespace quorvel;

namespace {

PartMap map_of(std::initializer_list<std::pair<std::string, std::string>> entries) {
    PartMap parts;
    for (const auto& [name, bytes] : entries) parts.emplace(name, std::make_shared<const std::string>(bytes));
    return parts;
}

constexpr const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace

TEST(ResolvePartTarget, AgainstTheSourceFolder) {
    // A target with a leading slash only loses that slash, so "/word/../x.xml" keeps its dots. In
    // other targets "." and empty segments vanish and ".." removes a folder; from "word/sub", the
    // third ".." finds nothing left to remove and is ignored. Percent escapes and backslashes are
    // left as they are.
    struct Case { const char* folder; const char* target; const char* expected; } cases[] = {
        {"word", "media/image1.png", "word/media/image1.png"},
        {"word", "../customXml/item1.xml", "customXml/item1.xml"},
        {"", "word/document.xml", "word/document.xml"},
        {"word", "/word/styles.xml", "word/styles.xml"},
        {"word", "/word/../x.xml", "word/../x.xml"},
        {"word", "./a//b.xml", "word/a/b.xml"},
        {"", "../x.xml", "x.xml"},
        {"word/sub", "../../../x.xml", "x.xml"},
        {"word", "media/", "word/media"},
        {"word", "Media%20A\\b.PNG", "word/Media%20A\\b.PNG"},
        {"word", "", "word"},
        {"a//b/", "c", "a/b/c"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_part_target(c.folder, c.target), c.expected) << c.folder << " + " << c.target;
}

TEST(PartNames, RelationshipsPartAndFolder) {
    EXPECT_EQ(rels_part_name("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(rels_part_name("doc/main.xml"), "doc/_rels/main.xml.rels");
    // A part at the root has an empty folder, so no slash may come before "_rels".
    EXPECT_EQ(rels_part_name("document.xml"), "_rels/document.xml.rels");
    EXPECT_EQ(rels_part_name("a/b/c.xml"), "a/b/_rels/c.xml.rels");
    EXPECT_EQ(part_folder("word/document.xml"), "word");
    EXPECT_EQ(part_folder("a/b/c.xml"), "a/b");
    EXPECT_EQ(part_folder("document.xml"), "");
}

TEST(ReadRelationships, ReadsEveryCompleteRelationship) {
    const std::string text = std::string("\xEF\xBB\xBF") +
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" + kRelType + R"(styles" Target="styles.xml"/>)"
        R"(<!-- a comment --><Relationship Type="t" Target="no-id.xml"/>)"
        R"(<pr:Relationship Id='rId2' Type='x/hyperlink' Target='http://a.example/?a=1&amp;b=2' TargetMode='External'/>)"
        R"(<Relationship Id="rId3" Type="x/image" Target="media/a.png" TargetMode="external"></Relationship>)"
        R"(<Other Id="rId4" Type="x" Target="y"/>)"
        R"(<Relationship Id="rId5" Type="x/footer" Target="footer1.xml" TargetMode=" External"/>)"
        R"(</Relationships>)";
    const auto rels = read_relationships(text);
    // Of six elements four count: one has no Id and one is not a Relationship. The prefix on rId2
    // does not matter, single quotes work, and &amp; is decoded.
    ASSERT_EQ(rels.size(), 4u);
    EXPECT_EQ(rels[0], (Relationship{"rId1", std::string(kRelType) + "styles", "styles.xml", false}));
    EXPECT_EQ(rels[1], (Relationship{"rId2", "x/hyperlink", "http://a.example/?a=1&b=2", true}));
    EXPECT_EQ(rels[2].id, "rId3");
    EXPECT_FALSE(rels[2].external);  // the mode is compared case-sensitively
    // The space before "External" is not trimmed, so the mode does not match.
    EXPECT_FALSE(rels[3].external);
}

TEST(ReadRelationships, KeepsWhatWasReadBeforeABreak) {
    const auto rels = read_relationships(
        R"(<Relationships><Relationship Id="a" Type="t" Target="1.xml"/><Relationship Id="b" Type="t" Target="2.xml"/><Relationship Id="c" Type=)");
    // The text stops inside the third element; the two complete ones before it are still returned.
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_EQ(rels[1].target, "2.xml");
    EXPECT_TRUE(read_relationships("").empty());
    EXPECT_TRUE(read_relationships("\xEF\xBB\xBF").empty());
    EXPECT_TRUE(read_relationships("garbage without markup").empty());
}

TEST(ReadPartText, ExactNameLossyUtf8AndTheMarkKept) {
    // The literal is split after \xFF because a "b" right behind it would be read as another hex
    // digit.
    const PartMap parts = map_of({
        {"word/document.xml", "<w:document/>"},
        {"bom.xml", "\xEF\xBB\xBF<a/>"},
        {"broken.xml", "a\xFF" "b\xE2\x82"},
        {"empty.xml", ""},
    });
    EXPECT_EQ(read_part_text(parts, "word/document.xml"), "<w:document/>");
    EXPECT_FALSE(read_part_text(parts, "/word/document.xml"));
    EXPECT_FALSE(read_part_text(parts, "Word/document.xml"));
    EXPECT_FALSE(read_part_text(parts, "missing.xml"));
    EXPECT_EQ(read_part_text(parts, "bom.xml"), "\xEF\xBB\xBF<a/>");
    // The stray byte FF and the cut-off sequence E2 82 each become one replacement character.
    EXPECT_EQ(read_part_text(parts, "broken.xml"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // An empty part gives an empty string, unlike a missing one, which gives no value.
    EXPECT_EQ(read_part_text(parts, "empty.xml"), "");
    EXPECT_EQ(without_utf8_bom(*read_part_text(parts, "bom.xml")), "<a/>");
}
