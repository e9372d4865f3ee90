/*
 * Runs editor keys against a small document and checks the caret, selection, text, paragraph
 * formats and undo steps that result. Each test opens a document, places the caret, presses keys
 * through the fixture and compares the state after each press. Positions are pairs of paragraph
 * index and offset, and a selection is the range between anchor and caret. Most text checks use
 * texts(), which joins the paragraphs with "|". Time is a plain field of the document, so undo
 * merging can be tested without waiting.
 */
#include <gtest/gtest.h>

#include "doc/doc_helpers.h"
#include "doc/editing.h"
#include "doc/undo.h"
#include "editor/keyboard.h"
#include "editor/page_editor.h"
#include "gui/font_registry.h"
#include "layout/hit_test.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class KeyTest : public ::testing::Test {
protected:
    // Fonts go into a global registry, so one call before the first test serves the whole suite.
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }

    void open(DocContent c) {
        doc = make_doc(std::move(c));
        // A fixed starting time; tests add to it to place edits nearer together or further apart.
        doc.input_time = 10.0;
    }
    void press(EditorKey key, bool shift = false, bool ctrl = false) {
        // An earlier press may have changed the text, and keys such as Up or End need lines that
        // match it.
        relayout_if_stale(doc);
        handle_key(doc, key, shift, ctrl);
    }
    void at(uint64_t p, uint64_t o) {
        doc.anchor = doc.caret = Position{p, o};
        // A goal column left from an earlier Up or Down would otherwise steer the next vertical
        // move.
        doc.goal_x.reset();
    }
    const Paragraph& para(size_t i) const { return doc.content.para(i); }

    Doc doc;
};

// Paragraph indices used by the tests: 0 is "before", 1 to 4 are the cells a to d, and 5 is
// "after". The 7 in each cell matches the key in c.tables.
DocContent table_doc() {
    // "before", a 2x2 table, "after".
    DocContent c = new_document();
    c.paragraphs = {make_para("before"), make_cell_para("a", 7, 0, 0), make_cell_para("b", 7, 0, 1),
                    make_cell_para("c", 7, 1, 0), make_cell_para("d", 7, 1, 1), make_para("after")};
    c.tables[7] = TableInfo{{3000, 3000}, true};
    return c;
}

TEST_F(KeyTest, HorizontalMovesCollapseAndCross) {
    open(doc_with({"abc", "de"}));
    at(0, 3);
    press(EditorKey::Right);
    EXPECT_EQ(doc.caret, (Position{1, 0}));
    press(EditorKey::Left);
    EXPECT_EQ(doc.caret, (Position{0, 3}));
    press(EditorKey::Left, true);
    EXPECT_EQ(doc.anchor, (Position{0, 3}));
    EXPECT_EQ(doc.caret, (Position{0, 2}));
    press(EditorKey::Right);  // collapses to the end, no further step
    EXPECT_EQ(doc.caret, (Position{0, 3}));
    EXPECT_EQ(doc.anchor, doc.caret);
    // At either end of the document the caret stays where it is.
    at(0, 0);
    press(EditorKey::Left);
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    at(1, 2);
    press(EditorKey::Right);
    EXPECT_EQ(doc.caret, (Position{1, 2}));
    press(EditorKey::Home, false, true);
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    // Shift keeps the anchor where Ctrl+Home left it, so the whole document is selected.
    press(EditorKey::End, true, true);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{1, 2}));
}

// The caret lies left of the anchor here, so collapsing to the right end would give 8 instead of
// 2. Shift is held to show that it does not keep the selection.
TEST_F(KeyTest, EscapeKeepsCaretOfRightToLeftSelection) {
    open(doc_with({"hello world"}));
    doc.anchor = {0, 8};
    doc.caret = {0, 2};
    press(EditorKey::Escape, true);
    EXPECT_EQ(doc.caret, (Position{0, 2}));
    EXPECT_EQ(doc.anchor, (Position{0, 2}));
    const auto before = doc.undo_stack.size();
    // Cleared by hand so that a second Escape that requested scrolling would show up.
    doc.scroll_to_caret = false;
    press(EditorKey::Escape);
    EXPECT_FALSE(doc.scroll_to_caret);  // nothing at all without a selection
    EXPECT_EQ(doc.undo_stack.size(), before);
}

TEST_F(KeyTest, UpDownKeepGoalXAcrossShorterLine) {
    open(doc_with({"abcdefghijklmnopqrstuvwxyz", "ab", "abcdefghijklmnopqrstuvwxyz"}));
    at(0, 15);
    press(EditorKey::Down);
    // "ab" is too short for the goal column, so the caret stops at its end while goal_x keeps the
    // x of offset 15.
    EXPECT_EQ(doc.caret, (Position{1, 2}));
    ASSERT_TRUE(doc.goal_x.has_value());
    const float goal = *doc.goal_x;
    EXPECT_FLOAT_EQ(goal, x_of_offset(*doc.layout, 0, 15));
    // Typing does not forget the column.
    type_text(doc, "x");
    press(EditorKey::Down);
    EXPECT_EQ(doc.caret, (Position{2, 15}));
    EXPECT_FLOAT_EQ(*doc.goal_x, goal);
    press(EditorKey::Up);
    press(EditorKey::Up, true);
    EXPECT_EQ(doc.caret, (Position{0, 15}));
    // The plain Up stopped after the typed "x", at offset 3, and the shifted Up started its
    // selection there.
    EXPECT_EQ(doc.anchor, (Position{1, 3}));
    press(EditorKey::Left);
    EXPECT_FALSE(doc.goal_x.has_value());
    // Past the first and last line.
    at(0, 4);
    press(EditorKey::Up);
    // Up on the first line goes to the start of the text, and Down on the last line to its end.
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    at(2, 4);
    press(EditorKey::Down, true);
    EXPECT_EQ(doc.caret, (Position{2, 26}));
    EXPECT_EQ(doc.anchor, (Position{2, 4}));
}

TEST_F(KeyTest, DownInTableRowStaysInColumn) {
    // Left cell one line, right cell three lines: Down from the left cell goes to the next row's
    // left cell, not the nearer lines of the right cell.
    DocContent c = new_document();
    c.paragraphs = {make_cell_para("left", 1, 0, 0), make_cell_para("r1", 1, 0, 1), make_cell_para("r2", 1, 0, 1),
                    make_cell_para("r3", 1, 0, 1), make_cell_para("below", 1, 1, 0), make_cell_para("x", 1, 1, 1)};
    c.tables[1] = TableInfo{{3000, 3000}, true};
    open(std::move(c));
    at(0, 1);
    press(EditorKey::Down);
    // Paragraphs 1 to 3 are the lines of the right cell, so index 4 is "below".
    EXPECT_EQ(doc.caret.paragraph, 4u);
}

TEST_F(KeyTest, PageDownMovesAtLeastNinetyPercentOfView) {
    DocContent c = new_document();
    c.paragraphs.clear();
    for (int i = 0; i < 120; ++i) c.paragraphs.push_back(make_para("line " + std::to_string(i)));
    open(std::move(c));
    doc.view_size = {800.0f, 600.0f};
    at(3, 0);
    press(EditorKey::PageDown);
    const DocLayout& l = *doc.layout;
    // Puts lines of different pages on one vertical scale by adding the heights of the pages
    // before.
    auto y_top = [&](size_t line) { return l.lines[line].page * l.page_height + l.lines[line].top; };
    const size_t from = line_of(l, 3, 0);
    const size_t to = line_of(l, doc.caret.paragraph, doc.caret.offset);
    // 540 is 90 percent of the view height of 600. The caret must land on the first line at least
    // that far down, so the line before it has to fall short.
    EXPECT_GE(y_top(to), y_top(from) + 540.0f);
    EXPECT_LT(y_top(to - 1), y_top(from) + 540.0f);
    EXPECT_TRUE(doc.goal_x.has_value());
    press(EditorKey::PageUp);
    EXPECT_EQ(doc.caret, (Position{3, 0}));
    at(119, 0);
    press(EditorKey::PageDown);
    EXPECT_EQ(doc.caret.paragraph, 119u);
    at(1, 0);
    press(EditorKey::PageUp);
    EXPECT_EQ(doc.caret, (Position{0, 0}));
}

TEST_F(KeyTest, EnterSplitsAndEndsEmptyListItem) {
    DocContent c = doc_with({"item", ""});
    for (auto& p : c.paragraphs) p->format.list_kind = ListKind::Bullet;
    c.paragraphs[1]->format.list_level = 2;
    open(std::move(c));
    at(1, 0);
    press(EditorKey::Enter);
    // Enter in an empty item adds no paragraph; it takes away the list kind and the level together
    // in one undo step.
    ASSERT_EQ(doc.content.size(), 2u);
    EXPECT_EQ(para(1).format.list_kind, ListKind::None);
    EXPECT_EQ(para(1).format.list_level, 0);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    at(0, 4);
    press(EditorKey::Enter);
    ASSERT_EQ(doc.content.size(), 3u);
    // Splitting a list item with text carries the list over to the new paragraph.
    EXPECT_EQ(para(1).format.list_kind, ListKind::Bullet);
    EXPECT_EQ(doc.caret, (Position{1, 0}));
    EXPECT_EQ(doc.undo_stack.size(), 2u);
}

TEST_F(KeyTest, CtrlEnterInsertsPageBreakOnly) {
    open(doc_with({"one", "two"}));
    at(1, 0);
    press(EditorKey::Enter, false, true);
    // An empty paragraph now stands between the two, and the break is set on "two", where the
    // caret lands.
    EXPECT_EQ(texts(doc.content), "one||two");
    EXPECT_TRUE(para(2).format.page_break_before);
    EXPECT_EQ(doc.caret, (Position{2, 0}));
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    // As key presses, Space and Insert leave the text alone.
    press(EditorKey::Space);
    press(EditorKey::Insert);
    EXPECT_EQ(texts(doc.content), "one||two");
}

TEST_F(KeyTest, EnterReplacesSelectionAndGivesTypingFormatToEmptyParagraph) {
    open(doc_with({"hello world"}));
    doc.anchor = {0, 5};
    doc.caret = {0, 11};
    CharFormat bold;
    bold.bold = true;
    doc.typing_format = bold;
    press(EditorKey::Enter);
    EXPECT_EQ(texts(doc.content), "hello|");
    // The new paragraph has no characters to carry the bold format, so its mark holds it, and the
    // typing format stays set for the next input.
    EXPECT_TRUE(para(1).mark_format.bold);
    EXPECT_TRUE(doc.typing_format.has_value());
    EXPECT_EQ(doc.caret, (Position{1, 0}));
}

TEST_F(KeyTest, TabMovesBetweenCellsAndAddsRowAtTheEnd) {
    open(table_doc());
    at(1, 0);
    press(EditorKey::Tab, true);  // first cell: nothing
    EXPECT_EQ(doc.caret, (Position{1, 0}));
    press(EditorKey::Tab);
    EXPECT_EQ(doc.anchor, (Position{2, 0}));
    // Tab selects the content of the cell it enters, here the single letter "b".
    EXPECT_EQ(doc.caret, (Position{2, 1}));
    press(EditorKey::Tab);
    EXPECT_EQ(doc.anchor, (Position{3, 0}));
    press(EditorKey::Tab, true);
    EXPECT_EQ(doc.anchor, (Position{2, 0}));
    at(4, 1);
    const auto undo_before = doc.undo_stack.size();
    press(EditorKey::Tab);
    // The six paragraphs become eight: one new empty row of two cells, placed before "after" and
    // added as a single undo step.
    ASSERT_EQ(doc.content.size(), 8u);
    EXPECT_EQ(doc.undo_stack.size(), undo_before + 1);
    const Paragraph& first_new = para(doc.anchor.paragraph);
    ASSERT_TRUE(first_new.table_cell.has_value());
    EXPECT_EQ(first_new.table_cell->row, 2);
    EXPECT_EQ(first_new.table_cell->column, 0);
    EXPECT_EQ(doc.caret.paragraph, doc.anchor.paragraph);
    EXPECT_EQ(texts(doc.content).substr(texts(doc.content).size() - 5), "after");
}

TEST_F(KeyTest, TabInListsAndPlainText) {
    open(doc_with({"bullet", "plain"}));
    paragraph_mut(doc.content, 0).format.list_kind = ListKind::Bullet;
    at(0, 0);
    press(EditorKey::Tab);
    // At the start of a list item Tab raises the level; further inside the text it inserts a tab
    // character.
    EXPECT_EQ(para(0).format.list_level, 1);
    EXPECT_EQ(texts(doc.content), "bullet|plain");
    at(0, 3);
    press(EditorKey::Tab);
    EXPECT_EQ(texts(doc.content), "bul\tlet|plain");
    at(1, 0);
    press(EditorKey::Tab, true);
    // Shift+Tab takes no tab character out and adds none.
    EXPECT_EQ(texts(doc.content), "bul\tlet|plain");
}

TEST_F(KeyTest, BackspaceAtCellStartAndAfterTable) {
    open(table_doc());
    const std::string before = texts(doc.content);
    at(2, 0);  // start of the second cell
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), before);
    EXPECT_EQ(doc.caret, (Position{2, 0}));
    EXPECT_TRUE(doc.undo_stack.empty());
    at(5, 0);  // first paragraph after the table
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), before);
    // Backspace does not join a paragraph into the table; the caret only moves to the end of the
    // last cell, "d".
    EXPECT_EQ(doc.caret, (Position{4, 1}));
    at(0, 6);  // Delete before a table does nothing
    press(EditorKey::Delete);
    EXPECT_EQ(texts(doc.content), before);
    at(1, 0);  // a cell's start, in the table: nothing either
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), before);
    EXPECT_TRUE(doc.undo_stack.empty());
}

// Each press undoes one thing: first the list kind, then the level from 2 to 1 to 0, and only then
// the paragraph break. The first three presses make three separate undo steps.
TEST_F(KeyTest, BackspaceWalksListOutThenJoins) {
    open(doc_with({"first", "item"}));
    paragraph_mut(doc.content, 1).format.list_kind = ListKind::Numbered;
    paragraph_mut(doc.content, 1).format.list_level = 2;
    at(1, 0);
    press(EditorKey::Backspace);
    EXPECT_EQ(para(1).format.list_kind, ListKind::None);
    EXPECT_EQ(para(1).format.list_level, 2);
    press(EditorKey::Backspace);
    EXPECT_EQ(para(1).format.list_level, 1);
    press(EditorKey::Backspace);
    EXPECT_EQ(para(1).format.list_level, 0);
    EXPECT_EQ(doc.undo_stack.size(), 3u);
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), "firstitem");
    EXPECT_EQ(doc.caret, (Position{0, 5}));
    at(0, 0);
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), "firstitem");
}

TEST_F(KeyTest, DeleteAndWordDeletes) {
    open(doc_with({"one two three", "next"}));
    paragraph_mut(doc.content, 0).format.list_kind = ListKind::Bullet;
    at(0, 13);
    press(EditorKey::Delete);  // joins like any paragraph, list or not
    EXPECT_EQ(texts(doc.content), "one two threenext");
    // Offset 4 is the start of "two", and Ctrl+Delete takes the word with the space after it.
    at(0, 4);
    press(EditorKey::Delete, false, true);
    EXPECT_EQ(texts(doc.content), "one threenext");
    // Offset 9 lies between "three" and "next", so Ctrl+Backspace removes "three" and keeps the
    // space before it.
    at(0, 9);
    press(EditorKey::Backspace, false, true);
    EXPECT_EQ(texts(doc.content), "one next");
    at(0, 8);
    press(EditorKey::Delete);
    EXPECT_EQ(texts(doc.content), "one next");
    doc.anchor = {0, 0};
    doc.caret = {0, 4};
    press(EditorKey::Backspace);
    EXPECT_EQ(texts(doc.content), "next");
    // Deleting a selection counts as a structural edit, unlike the single deletions that can
    // merge.
    EXPECT_EQ(doc.last_undo_kind, UndoKind::Structural);
}

// The first two deletions are 0.5 seconds apart and share a step. The last one comes 3.5 seconds
// after them and starts a second step, so two undos restore all the text.
TEST_F(KeyTest, SingleDeletesMergeIntoOneStepWithinTwoSeconds) {
    open(doc_with({"abcdef"}));
    at(0, 6);
    press(EditorKey::Backspace);
    doc.input_time += 0.5;
    press(EditorKey::Backspace);
    doc.input_time += 0.5;
    press(EditorKey::Delete);  // nothing to the right: no step
    EXPECT_EQ(texts(doc.content), "abcd");
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    doc.input_time += 3.0;
    press(EditorKey::Backspace);
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    undo(doc);
    undo(doc);
    EXPECT_EQ(texts(doc.content), "abcdef");
}

TEST_F(KeyTest, HomeEndOnWrappedLine) {
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "word ";
    open(doc_with({long_text}));
    relayout_if_stale(doc);
    // The entry after the only paragraph gives the end of its lines, so a value above 1 means that
    // the text really wrapped.
    ASSERT_GT(doc.layout->para_first_line[1], 1u);
    const LineBox& row0 = doc.layout->lines[0];
    at(0, 2);
    press(EditorKey::End);
    // The end of a wrapped row lies before its trailing space, because the offset after that space
    // already belongs to the next row.
    EXPECT_EQ(doc.caret.offset, row0.char_start + row0.char_count - 1);
    press(EditorKey::Home, true);
    EXPECT_EQ(doc.caret.offset, 0u);
    EXPECT_EQ(doc.anchor.offset, row0.char_count - 1);
}

TEST(EditorKeys, MappedFromLayoutKeys) {
    EXPECT_EQ(editor_key_from_sdl(SDLK_KP_ENTER), EditorKey::Enter);
    EXPECT_EQ(editor_key_from_sdl(SDLK_PAGEDOWN), EditorKey::PageDown);
    // A letter has no editor key and gives an empty result.
    EXPECT_FALSE(editor_key_from_sdl(SDLK_a).has_value());
}

}  // namespace
