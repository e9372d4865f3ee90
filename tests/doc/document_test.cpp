/*
 * Pins the numbering, sharing and lookup rules of the document model. Ids and revisions come from
 * one running counter, next_generation, so a test draws a number first and can then predict those
 * that follow. This works only while nothing else draws in between.
 */
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

TEST(Document, NewDocumentDrawsParagraphIdThenDocIdThenRevision) {
    // This call uses up a number itself, so the new document's three start at before + 1.
    const uint64_t before = next_generation();
    DocContent c = new_document();
    ASSERT_EQ(c.paragraphs.size(), 1u);
    EXPECT_EQ(c.para(0).para_id, before + 1);
    EXPECT_EQ(c.doc_id, before + 2);
    EXPECT_EQ(c.revision, before + 3);
    EXPECT_EQ(c.para(0).mark_format.size, 22);
    EXPECT_EQ(c.para(0).format.line_spacing, 276);
    EXPECT_EQ(c.para(0).format.space_after, 160);
    EXPECT_EQ(c.fonts.names, std::vector<std::string>{"Calibri"});
    EXPECT_EQ(c.page_setup, (PageSetup{11906, 16838, 1440, 1440, 1440, 1440}));
    EXPECT_FALSE(c.package_extras);
    EXPECT_FALSE(c.header_footers);
}

TEST(Document, ParagraphMutCopiesSharedParagraphAndLeavesSnapshotAlone) {
    DocContent c = doc_with({"abc"});
    DocContent snapshot = clone_doc_content(c);
    // The clone shares its paragraphs with the original, so the first write has to make a copy or
    // the snapshot would change too.
    const Paragraph* shared = c.paragraphs[0].get();
    const uint64_t old_id = shared->para_id;

    const uint64_t before = next_generation();
    Paragraph& p = paragraph_mut(c, 0);
    // The revision is drawn before the paragraph id, and the order of the two sums depends on
    // that.
    EXPECT_EQ(c.revision, before + 1);
    EXPECT_EQ(p.para_id, before + 2);
    EXPECT_NE(&p, shared);
    p.chars.push_back(U'd');
    p.formats.emplace_back();
    EXPECT_EQ(text_of(snapshot.para(0)), "abc");
    EXPECT_EQ(snapshot.para(0).para_id, old_id);

    // Now unshared: changed in place, still renewed.
    const uint64_t id2 = p.para_id;
    Paragraph& again = paragraph_mut(c, 0);
    // The snapshot holds the old paragraph, so this one has a single owner and earlier references
    // to it stay valid.
    EXPECT_EQ(&again, &p);
    EXPECT_NE(again.para_id, id2);
}

TEST(Document, InternFont) {
    DocContent c = new_document();
    const uint64_t rev = c.revision;
    // ASCII case is ignored, and a font that is found leaves the revision alone.
    EXPECT_EQ(intern_font(c, "CALIBRI"), 0);
    EXPECT_EQ(c.revision, rev);
    EXPECT_EQ(intern_font(c, "Arial"), 1);
    EXPECT_NE(c.revision, rev);
    EXPECT_EQ(c.fonts.names[1], "Arial");
    EXPECT_EQ(intern_font(c, "arial"), 1);
    // Non-ASCII letters must match exactly.
    EXPECT_EQ(intern_font(c, "Élan"), 2);
    EXPECT_EQ(intern_font(c, "élan"), 3);

    // Indexes 0 to 3 are taken; the loop gives 4 to 254 distinct names so that no lookup matches
    // by chance. "New255" fills the last index, 255. After that an unknown name gets index 0, and
    // neither the table nor the revision changes.
    c.fonts.names.resize(255, "x");
    for (size_t i = 4; i < 255; ++i) c.fonts.names[i] = "F" + std::to_string(i);
    EXPECT_EQ(intern_font(c, "New255"), 255);
    const uint64_t full_rev = c.revision;
    EXPECT_EQ(intern_font(c, "New256"), 0);
    EXPECT_EQ(c.fonts.names.size(), 256u);
    EXPECT_EQ(c.revision, full_rev);
}

TEST(Document, PositionsOrderAndClamp) {
    EXPECT_LT((Position{1, 999}), (Position{2, 0}));
    EXPECT_LT((Position{1, 2}), (Position{1, 3}));
    DocContent c = doc_with({"a", "bb", "cccc"});
    // The paragraph is clamped first, then the offset against that paragraph's length: 7 becomes
    // 2, and 50 becomes 4 for "cccc". An offset past the end does not run on into the next
    // paragraph, as {0, 9} shows.
    EXPECT_EQ(clamp_position(c, {7, 50}), (Position{2, 4}));
    EXPECT_EQ(clamp_position(c, {1, 1}), (Position{1, 1}));
    EXPECT_EQ(clamp_position(c, {0, 9}), (Position{0, 1}));
}

TEST(Document, FontNameOfIndexPastEndIsCalibri) {
    DocContent c = new_document();
    EXPECT_EQ(c.fonts.name_of(7), "Calibri");
}
