/*
 * Checks what inserting a table does to a document: the size limits, the column widths, where the
 * surrounding paragraph is split, the format of new cells, refusals and undo. A table lives in two
 * places that must agree: an entry in the tables map, which holds the grid, and paragraphs in the
 * main list that carry a table_cell with that entry's id. Each test builds a tab, places caret and
 * anchor, calls insert_table and then inspects both places, the undo stack or the status.
 */
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app_fixture.h"
#include "doc/editing.h"
#include "doc/undo.h"

namespace quorvel {
namespace {

using testing::AppFixture;

// Counts the paragraphs that belong to one table. This equals its number of cells as long as each
// cell holds one paragraph, as in a new table. Paragraphs outside tables add 0.
size_t cells_of(const Doc& d, uint32_t table) {
    size_t n = 0;
    for (const auto& p : d.content.paragraphs) n += p->table_cell && p->table_cell->table_id == table;
    return n;
}

// The same message serves both for a caret inside a table and for a size of zero rows or columns.
const char* kRefusal = "A table cannot be inserted inside a table.";

TEST(InsertTable, LimitsTo200RowsOf63Cells) {
    AppFixture f;
    Doc& d = f.tab_with("");
    // 500 rows are cut to 200 and 100 columns to 63, which leaves 12600 cells.
    insert_table(d, *f.app, 500, 100);
    EXPECT_EQ(cells_of(d, 1), 200u * 63u);
    const TableInfo& info = d.content.tables.at(1);
    EXPECT_EQ(info.grid, std::vector<uint32_t>(63, 360));  // 9026 / 63 = 143, raised to 360
    EXPECT_TRUE(info.borders);
    // Cells are stored row by row from paragraph 0, so index 12599 is row 199, column 62, both
    // counted from zero.
    const Paragraph& last = *d.content.paragraphs[200 * 63 - 1];
    EXPECT_EQ(last.table_cell, (TableCell{1, 199, 62, 1, VerticalMerge::None}));
}

TEST(InsertTable, ColumnWidthsFromTheTextWidth) {
    struct Case {
        PageSetup page;
        size_t columns;
        uint32_t width;
    };
    // The text width is the page width less the side margins, such as 11906 - 5000 - 5000 = 1906.
    // Dividing it drops the remainder: 9026 / 3 gives 3008.
    const Case cases[] = {
        {PageSetup{}, 3, 3008},                                  // 9026 / 3
        {PageSetup{11906, 16838, 1440, 6000, 1440, 6000}, 2, 720},  // negative text width counts as 0: 1440 / 2
        {PageSetup{11906, 16838, 1440, 5000, 1440, 5000}, 1, 1906},
        {PageSetup{11906, 16838, 1440, 1440, 1440, 1440}, 30, 360},  // 300, raised
    };
    for (const Case& c : cases) {
        AppFixture f;
        Doc& d = f.tab_with("");
        d.content.page_setup = c.page;
        insert_table(d, *f.app, 1, c.columns);
        EXPECT_EQ(d.content.tables.at(1).grid, std::vector<uint32_t>(c.columns, c.width)) << c.columns;
    }
}

TEST(InsertTable, AtTheEndOfAParagraphSplitsItAndAtOffsetZeroDoesNot) {
    AppFixture f;
    Doc& d = f.tab_with("Title");
    d.content.comments.clear();
    insert_table(d, *f.app, 1, 2);
    // Title, two cells, and the empty rest of the split paragraph after the table.
    ASSERT_EQ(d.content.size(), 4u);
    EXPECT_EQ(f.text_of(d), "Title\r\n\r\n\r\n");
    EXPECT_FALSE(d.content.para(0).table_cell);
    EXPECT_TRUE(d.content.para(1).table_cell && d.content.para(2).table_cell);
    EXPECT_FALSE(d.content.para(3).table_cell);
    // The caret lands in the first cell with nothing selected.
    EXPECT_EQ(d.caret, (Position{1, 0}));
    EXPECT_EQ(d.anchor, d.caret);
    EXPECT_EQ(d.undo_stack.size(), 1u);

    AppFixture g;
    Doc& e = g.tab_with("Body");
    // With the caret before the first character there is nothing to split off, so no empty
    // paragraph is left ahead of the table.
    e.anchor = e.caret = Position{0, 0};
    insert_table(e, *g.app, 1, 1);
    ASSERT_EQ(e.content.size(), 2u);
    EXPECT_TRUE(e.content.para(0).table_cell);
    EXPECT_EQ(g.text_of(e), "\r\nBody");
}

TEST(InsertTable, CellsTakeTheCaretFormatWithoutColourSizeAndBold) {
    AppFixture f;
    Doc& d = f.tab_with("");
    CharFormat fmt;
    fmt.bold = true;
    fmt.italic = true;
    fmt.size = 40;
    fmt.color = Rgb{1, 2, 3};
    fmt.highlight = Rgb{4, 5, 6};
    insert_text(d.content, Position{0, 0}, "ab", fmt);
    d.anchor = d.caret = Position{0, 2};
    // A pending typing format is set to show two things: the cell still takes its highlight from
    // the text at the caret, and the insertion clears the pending format.
    d.typing_format = CharFormat{};
    insert_table(d, *f.app, 1, 1);
    const Paragraph& cell = d.content.para(1);
    EXPECT_TRUE(cell.mark_format.italic);
    EXPECT_FALSE(cell.mark_format.bold);
    EXPECT_EQ(cell.mark_format.size, 22);
    EXPECT_FALSE(cell.mark_format.color);
    EXPECT_EQ(cell.mark_format.highlight, (Rgb{4, 5, 6}));
    EXPECT_EQ(cell.format.line_spacing, 240);
    EXPECT_EQ(cell.format.space_after, 0);
    EXPECT_NE(cell.para_id, 0u);
    // The new cell and the rest of the split paragraph must not share an id.
    EXPECT_NE(cell.para_id, d.content.para(2).para_id);
    EXPECT_FALSE(d.typing_format);
}

TEST(InsertTable, NewIdFollowsTheLargest) {
    AppFixture f;
    Doc& d = f.tab_with("");
    // Ids 1 and 7 are taken, so the next is 8; neither the gap at 2 nor the number of tables plus
    // one is used.
    d.content.tables[1] = TableInfo{{1000}, true};
    d.content.tables[7] = TableInfo{{1000}, true};
    insert_table(d, *f.app, 1, 1);
    EXPECT_EQ(cells_of(d, 8), 1u);
}

TEST(InsertTable, RefusalsAndTheirUndoSteps) {
    struct Case {
        const char* name;
        bool caret_in_table;
        bool with_selection;
        size_t rows, columns;
        size_t undo_steps;
        // Null means the document must be untouched, which is checked by revision and paragraph
        // count instead of text.
        const char* text_after;
    };
    const Case cases[] = {
        {"caret inside a table", true, false, 2, 2, 1, nullptr},  // the step of the first table only
        {"zero rows, no selection", false, false, 0, 3, 0, "hello"},
        {"zero columns, no selection", false, false, 3, 0, 0, "hello"},
        {"zero rows with a selection", false, true, 0, 3, 1, "hlo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        Doc& d = f.tab_with("hello");
        if (c.caret_in_table) {
            // The first insertion leaves the caret inside its cell, which sets up the refusal and
            // accounts for the one undo step.
            insert_table(d, *f.app, 1, 1);
            ASSERT_TRUE(d.content.para(d.caret.paragraph).table_cell);
        }
        if (c.with_selection) {
            d.anchor = Position{0, 1};
            d.caret = Position{0, 3};
        }
        const uint64_t revision = d.content.revision;
        const size_t paragraphs = d.content.size();
        // The selection is deleted before the size is checked: "hello" without characters 1 and 2
        // is "hlo", and that deletion stays as an undo step although the table is refused.
        insert_table(d, *f.app, c.rows, c.columns);
        ASSERT_TRUE(f.app->status);
        EXPECT_EQ(f.app->status->text, kRefusal);
        EXPECT_EQ(d.undo_stack.size(), c.undo_steps);
        if (c.text_after) {
            EXPECT_EQ(f.text_of(d), c.text_after);
        } else {
            EXPECT_EQ(d.content.revision, revision);
            EXPECT_EQ(d.content.size(), paragraphs);
        }
        if (c.with_selection) {
            undo(d);
            EXPECT_EQ(f.text_of(d), "hello");
        }
    }
}

TEST(InsertTable, ReplacesASelectionAndUndoesAsOneStep) {
    AppFixture f;
    Doc& d = f.tab_with("hello");
    d.anchor = Position{0, 1};
    d.caret = Position{0, 4};
    insert_table(d, *f.app, 1, 1);
    // Removing "ell" leaves "h" and "o", and the table's single empty cell goes between them.
    EXPECT_EQ(f.text_of(d), "h\r\n\r\no");
    EXPECT_EQ(d.undo_stack.size(), 1u);
    undo(d);
    EXPECT_EQ(f.text_of(d), "hello");
    // Undo must take back the map entry as well as the cell paragraphs.
    EXPECT_TRUE(d.content.tables.empty());
}

}  // namespace
}  // namespace quorvel
