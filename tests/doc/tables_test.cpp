/*
 * Checks the editing of tables stored as a flat run of paragraphs, each naming its table, row,
 * column and span, with column widths and borders kept apart in the document's tables map. Most
 * tests start from a 3 x 3 table with a merged cell, place the caret by searching for a text, and
 * run table_edit, which adds the undo step and moves the caret. Others call the primitives beneath
 * it directly and check the position they return. The layout string shows text and cell
 * coordinates together, so a wrong shift of rows or columns is visible at once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "doc/tables.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr uint32_t kTable = 7;

ParagraphRef cell(const std::string& text, uint16_t row, uint16_t col, uint16_t span = 1) {
    auto p = make_cell_para(text, kTable, row, col);
    p->table_cell->grid_span = span;
    return p;
}

// "before", then a 3 x 3 table whose row 1 has one cell over columns 0 and 1 and whose
// cell (0, 1) holds two paragraphs, then "after".
//   row 0: A0 | B0 B0b | C0
//   row 1: AB1 (span 2) | C1
//   row 2: A2 | B2 | C2
DocContent three_by_three(bool with_entry = true) {
    DocContent d = new_document();
    d.paragraphs = {make_para("before"), cell("A0", 0, 0), cell("B0", 0, 1), cell("B0b", 0, 1), cell("C0", 0, 2),
                    cell("AB1", 1, 0, 2), cell("C1", 1, 2), cell("A2", 2, 0), cell("B2", 2, 1), cell("C2", 2, 2),
                    make_para("after")};
    // Without the entry the paragraphs still form a table, but it has no widths or borders to
    // edit.
    if (with_entry) d.tables[kTable] = TableInfo{{3000, 3000, 3000}, true};
    return d;
}

// Each paragraph as text@row,column(/span), or just the text outside a table.
std::string layout(const DocContent& d) {
    std::string out;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i) out += ' ';
        const Paragraph& p = d.para(i);
        out += text_of(p).empty() ? "_" : text_of(p);
        if (p.table_cell) {
            out += '@' + std::to_string(p.table_cell->row) + ',' + std::to_string(p.table_cell->column);
            // A span of 1 is left out, so "AB1@1,0/2" turns into "AB1@1,0" once the cell has
            // shrunk to one column.
            if (p.table_cell->grid_span != 1) out += '/' + std::to_string(p.table_cell->grid_span);
        }
    }
    return out;
}

// Gives the first paragraph with this text. A misspelt text records a failure and yields 0, so the
// test goes on at the first paragraph.
size_t index_of(const DocContent& d, const std::string& text) {
    for (size_t i = 0; i < d.size(); ++i)
        if (text_of(d.para(i)) == text) return i;
    ADD_FAILURE() << "no paragraph " << text;
    return 0;
}

Doc doc_at(DocContent content, const std::string& text, uint64_t offset = 1) {
    Doc doc = make_doc(std::move(content));
    // The search runs on doc.content because content has already been moved from.
    doc.caret = doc.anchor = Position{index_of(doc.content, text), offset};
    return doc;
}

}  // namespace

// A run is first paragraph, end (exclusive), row, column and span. B0 and B0b share cell (0, 1)
// and form {2, 4, 0, 1, 1}; "before" and "after" belong to no cell and give no run.
TEST(CellRuns, GroupsConsecutiveParagraphsOfOneCell) {
    DocContent d = three_by_three();
    d.paragraphs[6]->table_cell->grid_span = 0;  // a zero span counts as 1
    const auto runs = cell_runs(d.paragraphs, 0, d.size());
    const std::vector<CellRun> expect = {{1, 2, 0, 0, 1}, {2, 4, 0, 1, 1}, {4, 5, 0, 2, 1}, {5, 6, 1, 0, 2},
                                         {6, 7, 1, 2, 1}, {7, 8, 2, 0, 1}, {8, 9, 2, 1, 1}, {9, 10, 2, 2, 1}};
    EXPECT_EQ(runs, expect);
    // A sub-range, and an end past the list, are taken as given.
    EXPECT_EQ(cell_runs(d.paragraphs, 3, 5), (std::vector<CellRun>{{3, 4, 0, 1, 1}, {4, 5, 0, 2, 1}}));
    // Paragraph 9 is C2 and 10 is "after", so one run is left even though the end lies far past
    // the list.
    EXPECT_EQ(cell_runs(d.paragraphs, 9, 100).size(), 1u);
}

TEST(CellRuns, SameCellAgainAfterABreakStartsANewRun) {
    DocContent d = new_document();
    d.paragraphs = {cell("a", 0, 0), make_para("body"), cell("b", 0, 0), cell("c", 0, 0)};
    // The body paragraph ends the first run, so the same coordinates after it do not extend that
    // run: {0, 1} and {2, 4} stay apart.
    EXPECT_EQ(cell_runs(d.paragraphs, 0, 4), (std::vector<CellRun>{{0, 1, 0, 0, 1}, {2, 4, 0, 0, 1}}));
}

TEST(NewCellParagraph, CopiesFormatsWithoutContent) {
    DocContent d = three_by_three();
    CharFormat bold;
    bold.bold = true;
    Paragraph& t = paragraph_mut(d, 1);
    // Bold is set on the first of the two characters of "A0" alone, which shows that the new
    // paragraph mark takes the format of the first character.
    t.formats[0] = bold;
    t.format.page_break_before = true;
    t.format.alignment = Alignment::Center;
    t.anchored = {3};
    // Row, column and span differ from the template's own cell: the new paragraph takes the cell
    // passed in, and the template supplies formats alone.
    const TableCell c{kTable, 4, 2, 3, VerticalMerge::None};
    const Paragraph p = new_cell_paragraph(d.paragraphs, 1, c);
    EXPECT_TRUE(p.chars.empty());
    EXPECT_TRUE(p.anchored.empty());
    EXPECT_FALSE(p.inline_object);
    EXPECT_TRUE(p.mark_format.bold);
    EXPECT_FALSE(p.format.page_break_before);
    EXPECT_EQ(p.format.alignment, Alignment::Center);
    EXPECT_EQ(p.table_cell, c);
    EXPECT_NE(p.para_id, d.para(1).para_id);

    // An empty template gives its mark format.
    paragraph_mut(d, 2).chars.clear();
    d.paragraphs[2]->formats.clear();
    d.paragraphs[2]->mark_format.italic = true;
    EXPECT_TRUE(new_cell_paragraph(d.paragraphs, 2, c).mark_format.italic);
}

// The caret's row is the pattern: each of its cells gives one empty paragraph with the same column
// and span, so B0 and B0b together give one new cell. Rows from the insertion point on move down
// by one, and the caret goes to the first new cell, such as index 5 below row 0.
TEST(TableEdit, InsertRows) {
    struct Case {
        const char* caret;
        TableOp op;
        const char* expect;
        const char* caret_cell;  // the "_" paragraph the caret lands on, by order among new ones
        size_t caret_index;
    } cases[] = {
        {"B0b", TableOp::InsertRowBelow,
         "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 _@1,0 _@1,1 _@1,2 AB1@2,0/2 C1@2,2 A2@3,0 B2@3,1 C2@3,2 after", "", 5},
        {"A0", TableOp::InsertRowAbove,
         "before _@0,0 _@0,1 _@0,2 A0@1,0 B0@1,1 B0b@1,1 C0@1,2 AB1@2,0/2 C1@2,2 A2@3,0 B2@3,1 C2@3,2 after", "", 1},
        // A row with a merged cell gives a new row with the same merge.
        {"C1", TableOp::InsertRowAbove,
         "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 _@1,0/2 _@1,2 AB1@2,0/2 C1@2,2 A2@3,0 B2@3,1 C2@3,2 after", "", 5},
        {"C2", TableOp::InsertRowBelow,
         "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 AB1@1,0/2 C1@1,2 A2@2,0 B2@2,1 C2@2,2 _@3,0 _@3,1 _@3,2 after", "", 10},
    };
    for (const auto& c : cases) {
        Doc doc = doc_at(three_by_three(), c.caret);
        const uint64_t revision = doc.content.revision;
        doc.typing_format = CharFormat{};
        table_edit(doc, c.op);
        EXPECT_EQ(layout(doc.content), c.expect) << c.caret;
        EXPECT_EQ(doc.caret, (Position{c.caret_index, 0})) << c.caret;
        EXPECT_EQ(doc.anchor, doc.caret);
        EXPECT_FALSE(doc.typing_format);
        EXPECT_NE(doc.content.revision, revision);
        EXPECT_EQ(doc.undo_stack.size(), 1u);
        // A new row changes no column, so the widths stay as they were.
        EXPECT_EQ(doc.content.tables.at(kTable).grid, (std::vector<uint32_t>{3000, 3000, 3000}));
    }
}

TEST(TableEdit, NewRowTakesTemplateFormatsAndDropsVerticalMerge) {
    DocContent d = three_by_three();
    CharFormat bold;
    bold.bold = true;
    Paragraph& a0 = paragraph_mut(d, 1);
    a0.formats.assign(a0.chars.size(), bold);
    a0.format.page_break_before = true;
    // The new row must not inherit the start of a vertical merge, or it would open a merged cell
    // of its own.
    a0.table_cell->vertical_merge = VerticalMerge::Restart;
    const auto at = insert_table_row(d, 1, true);
    ASSERT_EQ(at, (Position{5, 0}));
    EXPECT_TRUE(d.para(5).mark_format.bold);
    EXPECT_FALSE(d.para(5).format.page_break_before);
    EXPECT_EQ(d.para(5).table_cell->vertical_merge, VerticalMerge::None);
    EXPECT_FALSE(d.para(6).mark_format.bold);
}

// A new column is a boundary on the grid. Cells to its right move by one, and a row normally gets
// an empty cell there. Where a merged cell spans the boundary, that cell grows instead: left of
// column 1 lies inside AB1, which goes from span 2 to 3. Right of AB1 the boundary is 0 + 2 = 2,
// behind the merge, so a new cell is made.
TEST(TableEdit, InsertColumns) {
    struct Case {
        const char* caret;
        TableOp op;
        const char* expect;
        const char* caret_text;  // text at the caret, "_" for a new cell
        uint16_t caret_row;
    } cases[] = {
        // Right of column 1: each row gets a cell at column 2; the merged cell ends at 1.
        {"B0", TableOp::InsertColumnRight,
         "before A0@0,0 B0@0,1 B0b@0,1 _@0,2 C0@0,3 AB1@1,0/2 _@1,2 C1@1,3 A2@2,0 B2@2,1 _@2,2 C2@2,3 after", "_", 0},
        // Left of column 1 from row 2: the merged cell of row 1 grows instead of getting a cell.
        {"B2", TableOp::InsertColumnLeft,
         "before A0@0,0 _@0,1 B0@0,2 B0b@0,2 C0@0,3 AB1@1,0/3 C1@1,3 A2@2,0 _@2,1 B2@2,2 C2@2,3 after", "_", 2},
        // Left of column 0.
        {"AB1", TableOp::InsertColumnLeft,
         "before _@0,0 A0@0,1 B0@0,2 B0b@0,2 C0@0,3 _@1,0 AB1@1,1/2 C1@1,3 _@2,0 A2@2,1 B2@2,2 C2@2,3 after", "_", 1},
        // Right of the merged cell: the new column sits at 2.
        {"AB1", TableOp::InsertColumnRight,
         "before A0@0,0 B0@0,1 B0b@0,1 _@0,2 C0@0,3 AB1@1,0/2 _@1,2 C1@1,3 A2@2,0 B2@2,1 _@2,2 C2@2,3 after", "_", 1},
        // Right of the last column.
        {"C0", TableOp::InsertColumnRight,
         "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 _@0,3 AB1@1,0/2 C1@1,2 _@1,3 A2@2,0 B2@2,1 C2@2,2 _@2,3 after", "_", 0},
    };
    for (const auto& c : cases) {
        Doc doc = doc_at(three_by_three(), c.caret);
        table_edit(doc, c.op);
        EXPECT_EQ(layout(doc.content), c.expect) << c.caret;
        // The new column copies a width of 3000, making 12000, and the widths are then scaled back
        // to the old total of 9000: 3000 × 9000 / 12000 = 2250.
        EXPECT_EQ(doc.content.tables.at(kTable).grid, (std::vector<uint32_t>{2250, 2250, 2250, 2250})) << c.caret;
        const Paragraph& at = doc.content.para(doc.caret.paragraph);
        EXPECT_EQ(text_of(at).empty() ? "_" : text_of(at), c.caret_text) << c.caret;
        EXPECT_EQ(at.table_cell->row, c.caret_row) << c.caret;
        EXPECT_EQ(doc.caret.offset, 0u);
        EXPECT_EQ(doc.undo_stack.size(), 1u);
    }
}

TEST(TableEdit, ColumnInsertedInsideAMergedCellOfTheCaretRowGoesToThatCell) {
    // Cells that overlap on the grid (as damaged files can have them): the caret's row holds a
    // cell over columns 0-2 and the caret's cell at column 1.
    DocContent d = new_document();
    d.paragraphs = {cell("wide", 0, 0, 3), cell("x", 0, 1)};
    d.tables[kTable] = TableInfo{{1000, 1000, 1000}, true};
    // The boundary left of column 1 lies inside "wide", which grows to span 4, so the row gets no
    // new cell. The position returned is therefore that of the widened cell.
    const auto at = insert_table_column(d, 1, false);
    EXPECT_EQ(layout(d), "wide@0,0/4 x@0,1");
    EXPECT_EQ(at, (Position{0, 0}));
}

TEST(TableEdit, GridRescaling) {
    // The new width is copied from the caret's column, or 1440 if the grid has none there. Then
    // each width is scaled by old total / new total, rounded down and raised to at least 360.
    // {1000, 2000, 3000} grows to 7000, and 1000 × 6000 / 7000 gives 857. {3000} grows to 4440,
    // giving 2027 and 972. Three widths of 400 would shrink to 300 and stop at 360. Old totals of
    // zero must not lead to a division by zero.
    struct Case {
        std::vector<uint32_t> grid;
        bool right;
        std::vector<uint32_t> expect;
    } cases[] = {
        {{3000, 3000, 3000}, true, {2250, 2250, 2250, 2250}},
        {{1000, 2000, 3000}, false, {857, 857, 1714, 2571}},  // left of 0 copies column 0
        {{3000}, true, {2027, 972}},                         // no width at the source: 1440
        {{}, true, {360}},                                   // an empty grid
        {{400, 400, 400}, true, {360, 360, 360, 360}},       // floor above the old total
        // Widths near the 32-bit limit: products beyond 64 bits are still exact.
        {{UINT32_MAX, UINT32_MAX}, true, {2863311530u, 2863311530u, 2863311530u}},
        {{0, 0}, true, {360, 360, 360}},
    };
    for (const auto& c : cases) {
        // One row with cells at columns 0, 1, 2; the caret at column 1 (right) or 0 (left).
        DocContent d = new_document();
        d.paragraphs = {cell("a", 0, 0), cell("b", 0, 1), cell("c", 0, 2)};
        d.tables[kTable] = TableInfo{c.grid, true};
        // The caret's column equals its paragraph index here, so 1 and 0 choose both.
        const auto at = insert_table_column(d, c.right ? 1 : 0, c.right);
        ASSERT_TRUE(at);
        EXPECT_EQ(d.tables.at(kTable).grid, c.expect);
        EXPECT_EQ(d.size(), 4u);
    }
}

TEST(TableEdit, TableWithoutEntryChangesParagraphsOnly) {
    Doc doc = doc_at(three_by_three(false), "B0", 1);
    table_edit(doc, TableOp::InsertColumnRight);
    EXPECT_EQ(layout(doc.content),
              "before A0@0,0 B0@0,1 B0b@0,1 _@0,2 C0@0,3 AB1@1,0/2 _@1,2 C1@1,3 A2@2,0 B2@2,1 _@2,2 C2@2,3 after");
    EXPECT_TRUE(doc.content.tables.empty());
    // No position reported: the selection collapses at the old caret.
    EXPECT_EQ(doc.caret, (Position{2, 1}));

    // Without an entry there are no borders to switch and the revision stays, yet the call still
    // adds an undo step, the second after the column insertion.
    const uint64_t revision = doc.content.revision;
    table_edit(doc, TableOp::ToggleBorders);
    EXPECT_EQ(doc.content.revision, revision);
    EXPECT_TRUE(doc.content.tables.empty());
    EXPECT_EQ(doc.undo_stack.size(), 2u);

    // The caret is still in B0 at column 1, so B0 and B0b go and AB1 shrinks to a single column.
    table_edit(doc, TableOp::DeleteColumn);
    EXPECT_EQ(layout(doc.content),
              "before A0@0,0 _@0,1 C0@0,2 AB1@1,0 _@1,1 C1@1,2 A2@2,0 _@2,1 C2@2,2 after");
    EXPECT_TRUE(doc.content.tables.empty());
}

// The caret keeps its place in the list where it can: deleting the middle row puts it on A2, which
// moved up. After the last row is deleted, that place would be outside the table, so it goes back
// to C1, the last cell left.
TEST(TableEdit, DeleteRows) {
    struct Case {
        const char* caret;
        const char* expect;
        const char* caret_text;
    } cases[] = {
        {"AB1", "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 A2@1,0 B2@1,1 C2@1,2 after", "A2"},
        {"C2", "before A0@0,0 B0@0,1 B0b@0,1 C0@0,2 AB1@1,0/2 C1@1,2 after", "C1"},
        {"B0b", "before AB1@0,0/2 C1@0,2 A2@1,0 B2@1,1 C2@1,2 after", "AB1"},
    };
    for (const auto& c : cases) {
        Doc doc = doc_at(three_by_three(), c.caret);
        table_edit(doc, TableOp::DeleteRow);
        EXPECT_EQ(layout(doc.content), c.expect) << c.caret;
        EXPECT_EQ(text_of(doc.content.para(doc.caret.paragraph)), c.caret_text) << c.caret;
        EXPECT_EQ(doc.caret.offset, 0u);
        EXPECT_TRUE(doc.content.tables.contains(kTable));
    }
}

// The caret keeps its paragraph index, limited to the last paragraph of the table, which is size -
// 2 because "after" follows. B2 was at 8; eight paragraphs remain, so the caret goes to 6, which
// is C2.
TEST(TableEdit, DeleteColumns) {
    struct Case {
        const char* caret;
        const char* expect;
        std::vector<uint32_t> grid;
        const char* caret_text;
    } cases[] = {
        // The merged cell over columns 0 and 1 shrinks; cells right of column 1 move left.
        {"B2", "before A0@0,0 C0@0,1 AB1@1,0 C1@1,1 A2@2,0 C2@2,1 after", {1000, 3000}, "C2"},
        {"A0", "before B0@0,0 B0b@0,0 C0@0,1 AB1@1,0 C1@1,1 B2@2,0 C2@2,1 after", {2000, 3000}, "B0"},
        {"C1", "before A0@0,0 B0@0,1 B0b@0,1 AB1@1,0/2 A2@2,0 B2@2,1 after", {1000, 2000}, "B2"},
    };
    for (const auto& c : cases) {
        DocContent content = three_by_three();
        // Unequal widths show which one was removed. The remaining ones are not scaled, unlike on
        // insertion.
        content.tables[kTable].grid = {1000, 2000, 3000};
        Doc doc = doc_at(std::move(content), c.caret);
        const size_t p = doc.caret.paragraph;
        table_edit(doc, TableOp::DeleteColumn);
        EXPECT_EQ(layout(doc.content), c.expect) << c.caret;
        EXPECT_EQ(doc.content.tables.at(kTable).grid, c.grid) << c.caret;
        EXPECT_EQ(doc.caret, (Position{std::min<size_t>(p, doc.content.size() - 2), 0})) << c.caret;
        EXPECT_EQ(text_of(doc.content.para(doc.caret.paragraph)), c.caret_text) << c.caret;
    }
}

TEST(TableEdit, DeletingAColumnRemovesRowsLeftEmpty) {
    // Row 1 holds one cell at column 1 only; deleting column 1 drops that row.
    DocContent d = new_document();
    // Column 1 takes b, x and d. The row of x is then empty and goes, so c moves from row 2 to row
    // 1. The caret was on paragraph 1 and stays at that index, now c.
    d.paragraphs = {cell("a", 0, 0), cell("b", 0, 1), cell("x", 1, 1), cell("c", 2, 0), cell("d", 2, 1)};
    d.tables[kTable] = TableInfo{{1000}, true};  // a single width stays
    const auto at = delete_table_column(d, 1);
    EXPECT_EQ(layout(d), "a@0,0 c@1,0");
    EXPECT_EQ(d.tables.at(kTable).grid, (std::vector<uint32_t>{1000}));
    EXPECT_EQ(at, (Position{1, 0}));
}

TEST(TableEdit, LastRowOrColumnDeletesTheTable) {
    struct Case {
        std::vector<ParagraphRef> table;
        TableOp op;
    };
    // Built anew for each pass of the outer loop: the cells are held by pointer, so an edit in the
    // first pass could otherwise reach the second.
    const auto cases = [] {
        return std::vector<Case>{
            {{cell("a", 0, 0), cell("b", 0, 1), cell("b2", 0, 1)}, TableOp::DeleteRow},
            {{cell("a", 0, 0), cell("a2", 0, 0), cell("b", 1, 0)}, TableOp::DeleteColumn},
            {{cell("a", 0, 0), cell("b", 1, 0), cell("c", 1, 1)}, TableOp::DeleteTable},
        };
    };
    for (bool alone : {false, true}) {
        for (auto& c : cases()) {
            DocContent d = new_document();
            d.paragraphs.clear();
            if (!alone) d.paragraphs.push_back(make_para("x"));
            for (auto& p : c.table) d.paragraphs.push_back(p);
            if (!alone) d.paragraphs.push_back(make_para("y"));
            d.tables[kTable] = TableInfo{{2000, 2000}, true};
            // Deleting a table must not remove comments along with it.
            d.comments[1] = Comment{"a", "A", "", "kept"};
            Doc doc = doc_at(std::move(d), "a");
            table_edit(doc, c.op);
            EXPECT_FALSE(doc.content.tables.contains(kTable));
            EXPECT_TRUE(doc.content.comments.contains(1));
            // A document keeps at least one paragraph, so a table that was its whole content is
            // replaced by an empty one with default format and no cell. Otherwise the caret goes
            // to the paragraph that followed the table.
            if (alone) {
                ASSERT_EQ(doc.content.size(), 1u);
                const Paragraph& only = doc.content.para(0);
                EXPECT_TRUE(only.chars.empty());
                EXPECT_FALSE(only.table_cell);
                EXPECT_NE(only.para_id, 0u);
                EXPECT_EQ(only.format, ParagraphFormat{});
                EXPECT_EQ(doc.caret, (Position{0, 0}));
            } else {
                EXPECT_EQ(texts(doc.content), "x|y");
                EXPECT_EQ(doc.caret, (Position{1, 0}));
            }
            EXPECT_EQ(doc.undo_stack.size(), 1u);
            undo(doc);
            EXPECT_TRUE(doc.content.tables.contains(kTable));
            // Each of the three tables has 3 paragraphs, and "x" and "y" add two.
            EXPECT_EQ(doc.content.size(), alone ? 3u : 5u);
        }
    }
}

TEST(TableEdit, DeleteTableAtTheEndPutsTheCaretOnTheLastParagraph) {
    DocContent d = new_document();
    d.paragraphs = {make_para("x"), cell("a", 0, 0)};
    // No paragraph follows the table, so the position falls back to the one before it. The two
    // calls after this one meet an index outside a table and one past the end, and report nothing.
    EXPECT_EQ(delete_table(d, 1), (Position{0, 0}));
    EXPECT_EQ(texts(d), "x");
    EXPECT_EQ(delete_table(d, 0), std::nullopt);
    EXPECT_EQ(delete_table(d, 5), std::nullopt);
}

TEST(TableEdit, BordersToggleTwiceIsTwoSteps) {
    Doc doc = doc_at(three_by_three(), "C1", 2);
    // Moving the anchor to the start selects "C1", so that the collapse is a visible change.
    doc.anchor = Position{index_of(doc.content, "C1"), 0};
    const uint64_t r0 = doc.content.revision;
    table_edit(doc, TableOp::ToggleBorders);
    EXPECT_FALSE(doc.content.tables.at(kTable).borders);
    const uint64_t r1 = doc.content.revision;
    EXPECT_NE(r1, r0);
    // The selection collapsed at the caret.
    EXPECT_EQ(doc.anchor, doc.caret);
    EXPECT_EQ(doc.caret, (Position{6, 2}));
    table_edit(doc, TableOp::ToggleBorders);
    EXPECT_TRUE(doc.content.tables.at(kTable).borders);
    EXPECT_NE(doc.content.revision, r1);
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    undo(doc);
    EXPECT_FALSE(doc.content.tables.at(kTable).borders);
}

TEST(TableEdit, OutsideATableNothingChanges) {
    // Operations are reached by their numeric codes 0 to 7; one added beyond 7 would need a higher
    // limit to be covered here.
    for (uint8_t code = 0; code < 8; ++code) {
        for (const char* where : {"before", "after"}) {
            Doc doc = doc_at(three_by_three(), where, 2);
            doc.anchor = Position{0, 0};
            // A table edit clears the typing format, so finding it still set shows that the call
            // stopped before any change.
            doc.typing_format = CharFormat{};
            const uint64_t revision = doc.content.revision;
            const std::string before = layout(doc.content);
            table_edit(doc, static_cast<TableOp>(code));
            EXPECT_EQ(layout(doc.content), before);
            EXPECT_EQ(doc.content.revision, revision);
            EXPECT_EQ(doc.content.tables.at(kTable), (TableInfo{{3000, 3000, 3000}, true}));
            EXPECT_EQ(doc.caret, (Position{index_of(doc.content, where), 2}));
            EXPECT_EQ(doc.anchor, (Position{0, 0}));
            EXPECT_TRUE(doc.typing_format);
            EXPECT_TRUE(doc.undo_stack.empty());
        }
    }
    // A caret past the end is taken as the last paragraph.
    Doc doc = doc_at(three_by_three(), "after");
    doc.caret = Position{99, 0};
    table_edit(doc, TableOp::DeleteTable);
    EXPECT_EQ(doc.content.size(), 11u);
    EXPECT_TRUE(doc.undo_stack.empty());
}

TEST(TableEdit, PrimitivesReportNoneOutsideATable) {
    DocContent d = three_by_three();
    const std::string before = layout(d);
    // Index 0 is "before" and 10 is "after", 11 is the first index past the list, and 1000 lies
    // far beyond it.
    for (size_t index : {size_t{0}, size_t{10}, size_t{11}, size_t{1000}}) {
        EXPECT_FALSE(insert_table_row(d, index, true));
        EXPECT_FALSE(insert_table_column(d, index, true));
        EXPECT_FALSE(delete_table_row(d, index));
        EXPECT_FALSE(delete_table_column(d, index));
        EXPECT_FALSE(delete_table(d, index));
        EXPECT_FALSE(toggle_table_borders(d, index));
    }
    EXPECT_EQ(layout(d), before);
}

TEST(TableEdit, AdjacentTablesAreSeparate) {
    DocContent d = new_document();
    d.paragraphs = {make_cell_para("a", 1, 0, 0), make_cell_para("b", 2, 0, 0)};
    EXPECT_EQ(table_range(d, 0), (std::pair<size_t, size_t>{0, 1}));
    EXPECT_EQ(table_range(d, 1), (std::pair<size_t, size_t>{1, 2}));
    // Inserting above row 0 of table 2 puts the new cell at index 1 and moves "b" to row 1. The
    // "a" of table 1 has to stay in row 0: neighbours are told apart by table id, not by a
    // paragraph between them.
    insert_table_row(d, 1, false);
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.para(0).table_cell->row, 0u);
    EXPECT_EQ(d.para(1).table_cell->table_id, 2u);
    EXPECT_EQ(d.para(2).table_cell->row, 1u);
}

TEST(TableEdit, UndoRestoresTheTable) {
    Doc doc = doc_at(three_by_three(), "B2");
    const std::string before = layout(doc.content);
    // The second edit works on the caret left by the first, in the new cell of row 2. Two undos
    // must restore both the cells and the widths, which the column insertion had rescaled.
    table_edit(doc, TableOp::InsertColumnLeft);
    table_edit(doc, TableOp::DeleteRow);
    undo(doc);
    undo(doc);
    EXPECT_EQ(layout(doc.content), before);
    EXPECT_EQ(doc.content.tables.at(kTable).grid, (std::vector<uint32_t>{3000, 3000, 3000}));
}
