/*
 * Covers text edits at two levels. insert_text, split_paragraph, delete_range and insert_runs
 * change a bare DocContent and return the position or index where work can go on. type_text,
 * select_all and set_caret act on a Doc and also look after selection, pending typing format and
 * undo grouping. Most checks concern what happens at paragraph borders: which half keeps a
 * property, and when objects and table cells prevent a merge.
 */
#include <gtest/gtest.h>

#include "doc/editing.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {
CharFormat bold_format() {
    CharFormat f;
    f.bold = true;
    return f;
}
}  // namespace

TEST(InsertText, LineBreaksSplitAndControlsDrop) {
    // A carriage return is dropped and the line feed splits, so "\r\n" makes one break and a lone
    // "\r" none. The end position counts code points: the three bytes EE 80 80 move it by 1.
    struct Case {
        std::string text;
        std::string expect;
        Position end;
    } cases[] = {
        {"a\r\nb", "a|b", {1, 1}},
        {"a\rb", "ab", {0, 2}},
        {"x\xE2\x80\xA9y", "x|y", {1, 1}},        // U+2029
        {"x\xE2\x80\xA8y", "x|y", {1, 1}},        // U+2028
        {"a\tb", "a\tb", {0, 3}},
        {"a\x01\x7F\xC2\x85" "b", "ab", {0, 2}},  // C0, DEL, C1 dropped
        {"\xEE\x80\x80", "\xEE\x80\x80", {0, 1}},  // page field kept
        {"", "", {0, 0}},
    };
    for (const auto& c : cases) {
        DocContent d = new_document();
        const Position end = insert_text(d, {0, 0}, c.text, CharFormat{});
        EXPECT_EQ(texts(d), c.expect) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
        // Dropped characters must not leave a format behind, since both vectors are read by the
        // same index.
        for (const auto& p : d.paragraphs) EXPECT_EQ(p->chars.size(), p->formats.size());
    }
}

TEST(InsertText, EmptyParagraphTakesFormatAsMark) {
    DocContent d = new_document();
    insert_text(d, {0, 0}, "hi", bold_format());
    // The paragraph had no characters whose format could matter, so its mark follows the inserted
    // text.
    EXPECT_TRUE(d.para(0).mark_format.bold);
    EXPECT_TRUE(d.para(0).formats[1].bold);
}

TEST(InsertText, ObjectParagraphGetsTextAfterIt) {
    DocContent d = new_document();
    d.paragraphs[0] = make_object_para(0);
    // An object paragraph can't hold text, so a new paragraph is made behind it and the returned
    // position lies there, at {1, 2}.
    const Position end = insert_text(d, {0, 0}, "ab", CharFormat{});
    ASSERT_EQ(d.paragraphs.size(), 2u);
    EXPECT_TRUE(d.para(0).chars.empty());
    EXPECT_TRUE(d.para(0).is_object());
    EXPECT_EQ(text_of(d.para(1)), "ab");
    EXPECT_FALSE(d.para(1).is_object());
    EXPECT_EQ(end, (Position{1, 2}));
}

TEST(SplitParagraph, HeadingEndGivesNormalParagraph) {
    DocContent d = doc_with({"Title"});
    {
        Paragraph& p = paragraph_mut(d, 0);
        p.format.style = StyleKind::Heading1;
        p.format.space_before = 240;
        p.format.alignment = Alignment::Center;
        for (auto& f : p.formats) {
            f.bold = true;
            f.size = 32;
            f.color = Rgb{1, 2, 3};
            f.italic = true;
        }
    }
    // Offset 5 is the end of "Title", so the new paragraph is empty and leaves the heading. What
    // belongs to the style is reset: space before goes from 240 to 0, size from 32 to 22, and bold
    // and colour are cleared. Alignment is kept, and italic reaches the new mark from the
    // characters, as only they were set italic.
    const size_t idx = split_paragraph(d, 0, 5);
    EXPECT_EQ(idx, 1u);
    const Paragraph& tail = d.para(1);
    EXPECT_EQ(tail.format.style, StyleKind::Normal);
    EXPECT_EQ(tail.format.space_before, 0);
    EXPECT_EQ(tail.format.space_after, 160);
    EXPECT_EQ(tail.format.alignment, Alignment::Center);
    EXPECT_EQ(tail.mark_format.size, 22);
    EXPECT_FALSE(tail.mark_format.color);
    EXPECT_FALSE(tail.mark_format.bold);
    EXPECT_TRUE(tail.mark_format.italic);  // other fields stay

    // Inside a heading both halves stay headings.
    DocContent e = doc_with({"Heading"});
    paragraph_mut(e, 0).format.style = StyleKind::Heading2;
    // Offset 3 leaves "ding" for the second half, so the rule for a heading's end does not apply.
    split_paragraph(e, 0, 3);
    EXPECT_EQ(texts(e), "Hea|ding");
    EXPECT_EQ(e.para(1).format.style, StyleKind::Heading2);
}

TEST(SplitParagraph, AtOffsetZeroAndAnchoredObjectsStay) {
    DocContent d = doc_with({"abc"});
    {
        Paragraph& p = paragraph_mut(d, 0);
        p.formats[0].italic = true;
        p.format.page_break_before = true;
        p.anchored = {4};
    }
    // All the text moves to the new paragraph, but the page break and the anchored object stay
    // with the first. Moving the page break would push the text to a new page without the empty
    // paragraph. The empty half's mark takes its italic from the first character, 'a'.
    split_paragraph(d, 0, 0);
    EXPECT_EQ(texts(d), "|abc");
    EXPECT_TRUE(d.para(0).mark_format.italic);
    EXPECT_TRUE(d.para(0).format.page_break_before);
    EXPECT_FALSE(d.para(1).format.page_break_before);
    EXPECT_EQ(d.para(0).anchored, std::vector<uint32_t>{4});
    EXPECT_TRUE(d.para(1).anchored.empty());
    EXPECT_NE(d.para(0).para_id, d.para(1).para_id);
}

TEST(SplitParagraph, ObjectParagraphAddsEmptyParagraphAfter) {
    DocContent d = new_document();
    d.paragraphs[0] = make_object_para(0);
    auto& p = *d.paragraphs[0];
    p.format.page_break_before = true;
    p.table_cell = TableCell{3, 0, 0, 1, VerticalMerge::None};
    // There is no text to divide, so the object paragraph itself is not changed and keeps its id.
    const uint64_t id = p.para_id;
    EXPECT_EQ(split_paragraph(d, 0, 0), 1u);
    ASSERT_EQ(d.paragraphs.size(), 2u);
    EXPECT_EQ(d.para(0).para_id, id);
    EXPECT_FALSE(d.para(1).is_object());
    EXPECT_FALSE(d.para(1).format.page_break_before);
    // The added paragraph joins the same table; a body paragraph here would break the cell apart.
    EXPECT_EQ(d.para(1).table_cell->table_id, 3u);
}

TEST(DeleteRange, AcrossParagraphs) {
    DocContent d = doc_with({"hello", "big", "world"});
    // The ends are passed in reverse and put in order first. "hel" from the first paragraph and
    // "rld" from the last are joined, and the returned position is the earlier end.
    EXPECT_EQ(delete_range(d, {2, 2}, {0, 3}), (Position{0, 3}));
    EXPECT_EQ(texts(d), "helrld");
}

TEST(DeleteRange, AnchoredObjectsOfMergedParagraph) {
    DocContent d = doc_with({"ab", "cd"});
    paragraph_mut(d, 1).anchored = {7};
    // Only the paragraph break is deleted, so the object anchored in "cd" moves to the merged
    // paragraph. In the second half of the test the range also takes the 'c', and the anchored
    // object goes with it.
    delete_range(d, {0, 2}, {1, 0});
    EXPECT_EQ(texts(d), "abcd");
    EXPECT_EQ(d.para(0).anchored, std::vector<uint32_t>{7});

    DocContent e = doc_with({"ab", "cd"});
    paragraph_mut(e, 1).anchored = {7};
    delete_range(e, {0, 2}, {1, 1});
    EXPECT_EQ(texts(e), "abd");
    EXPECT_TRUE(e.para(0).anchored.empty());
}

TEST(DeleteRange, AcrossCellsKeepsCellsApart) {
    DocContent d = new_document();
    d.paragraphs = {make_cell_para("one", 1, 0, 0), make_cell_para("two", 1, 0, 1), make_para("after")};
    // Text is removed on both sides, but the break between two cells stays: "one" and "two" each
    // keep their 'o' and are not joined to "oo".
    EXPECT_EQ(delete_range(d, {0, 1}, {1, 2}), (Position{0, 1}));
    EXPECT_EQ(texts(d), "o|o|after");
    // Everything of both cells and into the body: cells emptied, never removed.
    delete_range(d, {0, 0}, {2, 2});
    EXPECT_EQ(texts(d), "||ter");
    ASSERT_TRUE(d.para(0).table_cell);
    ASSERT_TRUE(d.para(1).table_cell);
}

TEST(DeleteRange, ObjectParagraphs) {
    {  // end of text paragraph to start of the object paragraph after it
        DocContent d = new_document();
        d.paragraphs = {make_para("ab"), make_object_para(0), make_para("cd")};
        // The range holds just the break before the object. Since text and object can't share a
        // paragraph, the object paragraph is removed and "ab" stays as it is.
        delete_range(d, {0, 2}, {1, 0});
        EXPECT_EQ(d.paragraphs.size(), 2u);
        EXPECT_EQ(texts(d), "ab|cd");
    }
    {  // from the object paragraph into the next one
        DocContent d = new_document();
        d.paragraphs = {make_object_para(0), make_para("cdef")};
        // The object goes with the start of the range, and what is left of "cdef" must not inherit
        // its object state.
        delete_range(d, {0, 0}, {1, 2});
        EXPECT_EQ(texts(d), "ef");
        EXPECT_FALSE(d.para(0).is_object());
    }
    {  // an object paragraph alone in a cell stays
        DocContent d = new_document();
        auto obj = make_object_para(0);
        obj->table_cell = TableCell{1, 0, 0, 1, VerticalMerge::None};
        d.paragraphs = {make_para("ab"), obj, make_para("cd")};
        // Removing the object paragraph would leave its cell without a paragraph. As it stays, "a"
        // and "d" are kept apart as well.
        delete_range(d, {0, 1}, {2, 1});
        EXPECT_EQ(d.paragraphs.size(), 3u);
        EXPECT_TRUE(d.para(1).is_object());
        EXPECT_EQ(texts(d), "a||d");
    }
}

TEST(DeleteRange, EmptiedParagraphKeepsFirstDeletedFormat) {
    DocContent d = doc_with({"xy"});
    // Only the first of the two characters is underlined, which shows which one the mark copies.
    paragraph_mut(d, 0).formats[0].underline = true;
    delete_range(d, {0, 0}, {0, 2});
    EXPECT_TRUE(d.para(0).chars.empty());
    EXPECT_TRUE(d.para(0).mark_format.underline);
}

TEST(DeleteRange, EmptyAndInvertedRangesChangeNothing) {
    DocContent d = doc_with({"abc", "de"});
    const uint64_t rev = d.revision;
    EXPECT_EQ(delete_range(d, {1, 1}, {1, 1}), (Position{1, 1}));
    // Ordered before clamping: (1,9) -> (1,2) and (2,0) -> (1,0) would run backwards.
    EXPECT_EQ(delete_range(d, {2, 0}, {1, 9}), (Position{1, 2}));
    EXPECT_EQ(d.revision, rev);
    EXPECT_EQ(texts(d), "abc|de");
}

TEST(TypingFormat, Rules) {
    Doc doc = make_doc(doc_with({"abc", ""}));
    // Written directly, without paragraph_mut; this is enough because typing_format only reads the
    // document and the test compares no ids or revisions.
    auto& p = *doc.content.paragraphs[0];
    p.formats[0].bold = true;
    p.formats[2].italic = true;
    doc.content.paragraphs[1]->mark_format.underline = true;

    // At offset 0 the format comes from the character after the caret, at offset 3 from the one
    // before it (index 2), and in an empty paragraph from the mark.
    doc.caret = doc.anchor = {0, 0};
    EXPECT_TRUE(typing_format(doc).bold);
    doc.caret = doc.anchor = {0, 3};
    EXPECT_TRUE(typing_format(doc).italic);
    doc.caret = doc.anchor = {1, 0};
    EXPECT_TRUE(typing_format(doc).underline);
    // A selection takes its first character's format.
    doc.anchor = {0, 2};
    doc.caret = {0, 0};
    EXPECT_TRUE(typing_format(doc).bold);
    // A pending typing format overrides whatever the selection would give.
    doc.typing_format = CharFormat{};
    doc.typing_format->size = 40;
    EXPECT_EQ(typing_format(doc).size, 40);
}

TEST(TypeText, ReplacesSelectionWithFirstSelectedFormat) {
    Doc doc = make_doc(doc_with({"abcd"}));
    doc.content.paragraphs[0]->formats[0].bold = true;
    doc.content.paragraphs[0]->formats[1].italic = true;
    doc.anchor = {0, 1};
    doc.caret = {0, 3};
    type_text(doc, "X");
    EXPECT_EQ(texts(doc.content), "aXd");
    // 'X' takes the italic of 'b', the first character replaced, and not the bold of 'a' before
    // it. Deleting and inserting count as one undo step.
    EXPECT_TRUE(doc.content.para(0).formats[1].italic);
    EXPECT_EQ(doc.caret, (Position{0, 2}));
    EXPECT_EQ(doc.anchor, doc.caret);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
}

TEST(Selection, SelectAllAndSetCaret) {
    Doc doc = make_doc(new_document());
    select_all(doc);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    doc.content = doc_with({"ab", "cde"});
    doc.last_undo_kind = UndoKind::Typing;
    select_all(doc);
    EXPECT_EQ(doc.caret, (Position{1, 3}));
    // Changing the selection ends the typing run, so later typing starts its own undo step.
    EXPECT_EQ(doc.last_undo_kind, UndoKind::None);
    doc.input_time = 5.0;
    doc.goal_x = 3.0f;
    // Clamped to the end of "cde", the last paragraph. The remembered column is dropped, and the
    // caret activity time is taken from input_time.
    set_caret(doc, {9, 9});
    EXPECT_EQ(doc.caret, (Position{1, 3}));
    EXPECT_EQ(doc.anchor, doc.caret);
    EXPECT_FALSE(doc.goal_x);
    EXPECT_TRUE(doc.scroll_to_caret);
    EXPECT_EQ(doc.caret_activity_time, 5.0);
}

TEST(InsertRuns, RemapsFontsAndDropsForeignComments) {
    DocContent d = doc_with({"xy"});
    Paragraph src = *make_para("ab");
    src.formats[0].font = 1;
    src.formats[0].comment = 3;
    src.formats[1].font = 9;  // beyond the map
    // The list maps source font 0 to 0 and 1 to 4. Font 9 has no entry and falls back to 0. With
    // false the comment id is dropped, and with true, as in the second call, it is kept.
    const Position end = insert_runs({0, 4}, false, d, 0, 1, src);
    EXPECT_EQ(end, (Position{0, 3}));
    EXPECT_EQ(texts(d), "xaby");
    EXPECT_EQ(d.para(0).formats[1].font, 4);
    EXPECT_FALSE(d.para(0).formats[1].comment);
    EXPECT_EQ(d.para(0).formats[2].font, 0);
    insert_runs({0, 4}, true, d, 0, 0, src);
    EXPECT_EQ(d.para(0).formats[0].comment, 3);
}
