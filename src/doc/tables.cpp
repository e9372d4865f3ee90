/*
 * Edits tables by rewriting the row, column and span held in each paragraph's cell, adding or
 * erasing paragraphs, and keeping the stored grid widths in step. table_edit checks the caret,
 * records the undo step and calls one operation. That operation finds the table's paragraph range,
 * groups it into cell runs and changes those. Runs hold paragraph indices, so work that inserts or
 * erases goes from the back to the front, or gathers what it needs first. An operation that
 * changes something gives the content a new revision.
 */
#include "doc/tables.h"

#include <algorithm>

#include "doc/saturating.h"
#include "doc/undo.h"

namespace quorvel {

namespace {

// A stored span of 0 counts as 1, so a cell covers at least its own column.
uint16_t span_of(const TableCell& cell) { return std::max<uint16_t>(cell.grid_span, 1); }

bool in_table(const DocContent& content, size_t index) {
    return index < content.paragraphs.size() && content.para(index).table_cell.has_value();
}

void insert_paragraph(DocContent& content, size_t index, Paragraph paragraph) {
    content.paragraphs.insert(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(index),
                              std::make_shared<Paragraph>(std::move(paragraph)));
}

void erase_paragraphs(DocContent& content, size_t first, size_t end) {
    content.paragraphs.erase(content.paragraphs.begin() + static_cast<std::ptrdiff_t>(first),
                             content.paragraphs.begin() + static_cast<std::ptrdiff_t>(end));
}

template <class F>
void for_each_cell_paragraph(DocContent& content, const CellRun& run, F change) {
    // Reads table_cell unchecked: the run must come from cell_runs, and its indices must still be
    // current.
    for (size_t i = run.first; i < run.end; ++i) change(*paragraph_mut(content, i).table_cell);
}

// Rows numbered 0, 1, ... in paragraph order, a new number wherever the old row changes.
void renumber_rows(DocContent& content, size_t first, size_t end) {
    // With an empty range, first may lie past the last paragraph, so nothing may be read there.
    if (first >= end) return;
    uint16_t previous_old = content.para(first).table_cell->row;
    uint16_t number = 0;
    for (size_t i = first; i < end; ++i) {
        const uint16_t old = content.para(i).table_cell->row;
        // Compares old numbers only, so gaps close up: rows 0, 0, 2, 2, 3 become 0, 0, 1, 1, 2.
        if (i > first && old != previous_old) ++number;
        previous_old = old;
        if (old != number) paragraph_mut(content, i).table_cell->row = number;
    }
}

// The cells of one row of the table [first, end), in paragraph order.
std::vector<CellRun> cells_of_row(const DocContent& content, size_t first, size_t end, uint16_t row) {
    std::vector<CellRun> cells;
    for (const CellRun& run : cell_runs(content.paragraphs, first, end))
        if (run.row == row) cells.push_back(run);
    return cells;
}

}  // namespace

// The paragraph at index must have a table cell. The scan stops at the first neighbour with
// another id or no cell, so two stretches with the same id but a paragraph between them are
// separate ranges.
std::pair<size_t, size_t> table_range(const DocContent& content, size_t index) {
    const uint32_t id = content.para(index).table_cell->table_id;
    auto same_table = [&](size_t i) {
        const auto& cell = content.para(i).table_cell;
        return cell && cell->table_id == id;
    };
    size_t first = index;
    while (first > 0 && same_table(first - 1)) --first;
    size_t end = index + 1;
    while (end < content.paragraphs.size() && same_table(end)) ++end;
    return {first, end};
}

std::vector<CellRun> cell_runs(const std::vector<ParagraphRef>& paragraphs, size_t first, size_t end) {
    std::vector<CellRun> runs;
    end = std::min(end, paragraphs.size());
    for (size_t i = first; i < end; ++i) {
        const auto& cell = paragraphs[i]->table_cell;
        if (!cell) continue;
        // The end == i test starts a new run when a paragraph without a cell was skipped in
        // between, even if row and column are the same again.
        if (!runs.empty() && runs.back().end == i && runs.back().row == cell->row && runs.back().column == cell->column) {
            runs.back().end = i + 1;
            continue;
        }
        runs.push_back(CellRun{i, i + 1, cell->row, cell->column, span_of(*cell)});
    }
    return runs;
}

Paragraph new_cell_paragraph(const std::vector<ParagraphRef>& paragraphs, size_t template_index, const TableCell& cell) {
    const Paragraph& t = *paragraphs[template_index];
    Paragraph p;
    // The new paragraph is empty, so its look comes from the template's first character, or from
    // the template's paragraph mark when that is empty too.
    p.mark_format = t.chars.empty() ? t.mark_format : t.formats.front();
    p.format = t.format;
    // A copied page break would push the new cell to another page.
    p.format.page_break_before = false;
    p.table_cell = cell;
    p.para_id = next_generation();
    return p;
}

std::optional<Position> insert_table_row(DocContent& content, size_t index, bool below) {
    if (!in_table(content, index)) return std::nullopt;
    const uint16_t r = content.para(index).table_cell->row;
    const auto [first, end] = table_range(content, index);
    // Holds at least the caret's own cell, so front() and back() below are valid.
    const std::vector<CellRun> row_cells = cells_of_row(content, first, end, r);

    const size_t at = below ? row_cells.back().end : row_cells.front().first;
    // n is the new row's number. With the caret in row 1, inserting below gives n = 2 and moves
    // rows 2 and up; inserting above gives n = 1 and moves row 1 as well. This happens before the
    // new cells go in, as they already carry n and must not be moved.
    const uint32_t n = below ? uint32_t{r} + 1 : r;
    for (size_t i = first; i < end; ++i)
        if (content.para(i).table_cell->row >= n) ++paragraph_mut(content, i).table_cell->row;

    // Built in full before the first insertion, because the runs' indices refer to the paragraphs
    // as they stand now. Each new cell copies column and span from the row's cell, so both rows
    // divide the grid alike.
    std::vector<Paragraph> fresh;
    for (const CellRun& run : row_cells) {
        const TableCell& t = *content.para(run.first).table_cell;
        fresh.push_back(new_cell_paragraph(
            content.paragraphs, run.first,
            TableCell{t.table_id, static_cast<uint16_t>(n), t.column, t.grid_span, VerticalMerge::None}));
    }
    // Inserting last to first at one fixed index leaves the cells in column order: C goes in, then
    // B before it, then A.
    for (size_t k = fresh.size(); k-- > 0;) insert_paragraph(content, at, std::move(fresh[k]));
    content.revision = next_generation();
    return Position{at, 0};
}

std::optional<Position> insert_table_column(DocContent& content, size_t index, bool right) {
    if (!in_table(content, index)) return std::nullopt;
    // A copy, since the loops below change the cell stored in the paragraph.
    const TableCell caret_cell = *content.para(index).table_cell;
    const uint32_t table_id = caret_cell.table_id;
    const uint32_t c = caret_cell.column;
    const uint32_t s = span_of(caret_cell);
    const uint16_t r = caret_cell.row;
    // Grid boundary where the new column goes. For a caret cell at column 1 with span 2, right
    // gives 3 and left gives 1.
    const uint32_t o = right ? c + s : c;
    const uint16_t o16 = static_cast<uint16_t>(std::min<uint32_t>(o, UINT16_MAX));

    const auto [first, end] = table_range(content, index);
    const std::vector<CellRun> cells = cell_runs(content.paragraphs, first, end);

    // Rows as groups of consecutive cells; later groups first so earlier indices stay valid.
    std::vector<std::pair<size_t, size_t>> rows;  // [begin, end) into cells
    for (size_t k = 0; k < cells.size(); ++k) {
        if (rows.empty() || cells[rows.back().first].row != cells[k].row) rows.emplace_back(k, k + 1);
        else rows.back().second = k + 1;
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const CellRun* begin = cells.data() + row->first;
        const CellRun* stop = cells.data() + row->second;
        // A cell that has the boundary strictly inside is widened instead of split: column 0 with
        // span 3 and o = 1 becomes span 4. Cells to its right move by one, and this row gets no
        // new cell.
        const CellRun* spanning = std::find_if(begin, stop, [&](const CellRun& cell) {
            return cell.column < o && o < uint32_t{cell.column} + cell.span;
        });
        if (spanning != stop) {
            for (const CellRun* cell = begin; cell != stop; ++cell) {
                if (cell == spanning)
                    for_each_cell_paragraph(content, *cell, [](TableCell& t) { ++t.grid_span; });
                else if (cell->column > o)
                    for_each_cell_paragraph(content, *cell, [](TableCell& t) { ++t.column; });
            }
            continue;
        }
        // No cell crosses the boundary, so the row gets a cell of its own. Cells from o onwards
        // first move right to free that column.
        const CellRun* first_right = nullptr;
        const CellRun* last_left = nullptr;
        for (const CellRun* cell = begin; cell != stop; ++cell) {
            if (cell->column >= o) {
                if (!first_right) first_right = cell;
                for_each_cell_paragraph(content, *cell, [](TableCell& t) { ++t.column; });
            } else {
                last_left = cell;
            }
        }
        // A row has at least one cell, so first_right or last_left is set. Without a left
        // neighbour, at is the first paragraph of first_right and serves as the template; without
        // a right one, the new cell goes after the row's end.
        const size_t at = first_right ? first_right->first : (stop - 1)->end;
        const size_t template_index = last_left ? last_left->first : at;
        insert_paragraph(content, at,
                         new_cell_paragraph(content.paragraphs, template_index,
                                            TableCell{table_id, begin->row, o16, 1, VerticalMerge::None}));
    }

    auto entry = content.tables.find(table_id);
    if (entry == content.tables.end()) {
        // The cells have changed by now, so the revision must change even though there are no
        // widths to adjust.
        content.revision = next_generation();
        return std::nullopt;
    }
    std::vector<uint32_t>& grid = entry->second.grid;
    uint64_t old_total = 0;
    for (uint32_t w : grid) old_total = saturating_add(old_total, w);
    // The grid column whose width is copied: the caret cell's last one for right, its first for
    // left.
    const uint32_t source = right ? c + s - 1 : c;
    const uint32_t width = source < grid.size() ? grid[source] : kDefaultGridWidth;
    grid.insert(grid.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(o, grid.size())), width);
    uint64_t new_total = 0;
    for (uint32_t w : grid) new_total = saturating_add(new_total, w);
    // All widths can be 0, and mul_div_floor must not divide by 0.
    if (new_total == 0) new_total = 1;
    // Shrinks the columns so that the table keeps its old total: 4500 and 4500 plus a copied 4500
    // give 9000 * 4500 / 13500 = 3000 each. The minimum width can still push the total above the
    // old one.
    for (uint32_t& w : grid) {
        // Never above w, as the new total is at least the old one.
        const uint64_t scaled = std::min<uint64_t>(mul_div_floor(old_total, w, new_total), UINT32_MAX);
        w = std::max<uint32_t>(static_cast<uint32_t>(scaled), kMinGridWidth);
    }
    content.revision = next_generation();

    // Paragraphs before the table did not move, so first is still its start, but the end has
    // grown. The caret goes to the cell of its old row that now covers the new column, be it new
    // or widened.
    const auto [new_first, new_end] = table_range(content, first);
    for (size_t i = new_first; i < new_end; ++i) {
        const TableCell& t = *content.para(i).table_cell;
        if (t.row == r && t.column <= o && o < uint32_t{t.column} + span_of(t)) return Position{i, 0};
    }
    return Position{index, 0};
}

std::optional<Position> delete_table_row(DocContent& content, size_t index) {
    if (!in_table(content, index)) return std::nullopt;
    const uint16_t r = content.para(index).table_cell->row;
    const auto [first, end] = table_range(content, index);
    const std::vector<CellRun> row_cells = cells_of_row(content, first, end, r);
    const size_t a = row_cells.front().first;
    const size_t b = row_cells.back().end;
    // Removing the last row goes through delete_table, so the grid entry goes too and the document
    // keeps a paragraph.
    if (a == first && b == end) return delete_table(content, index);
    erase_paragraphs(content, a, b);
    const size_t new_end = end - (b - a);
    renumber_rows(content, first, new_end);
    content.revision = next_generation();
    // After the erase, a is the start of the following row. If the last row went, the table's last
    // paragraph is taken: for a table at 5 to 9 losing 8 and 9, new_end is 8 and the caret goes to
    // 7.
    return Position{std::min(a, new_end - 1), 0};
}

std::optional<Position> delete_table_column(DocContent& content, size_t index) {
    if (!in_table(content, index)) return std::nullopt;
    const TableCell caret_cell = *content.para(index).table_cell;
    const uint16_t c = caret_cell.column;
    const auto [first, end] = table_range(content, index);
    const std::vector<CellRun> cells = cell_runs(content.paragraphs, first, end);

    // Counts the paragraphs that would be erased. If that is all of them, the whole table goes;
    // otherwise new_end below stays above first.
    size_t held = 0;
    for (const CellRun& cell : cells)
        if (cell.column == c && cell.span == 1) held += cell.end - cell.first;
    if (held == end - first) return delete_table(content, index);

    size_t removed = 0;
    // Back to front, so an erase leaves the runs still to come at their indices. With c = 1, a
    // cell at column 2 moves to 1, one at column 0 with span 3 shrinks to span 2, and one at
    // column 1 with span 1 is erased.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        if (cell->column > c) {
            for_each_cell_paragraph(content, *cell, [](TableCell& t) { --t.column; });
        } else if (c < uint32_t{cell->column} + cell->span && cell->span >= 2) {
            for_each_cell_paragraph(content, *cell, [](TableCell& t) {
                if (t.grid_span > 1) --t.grid_span;
            });
        } else if (cell->column == c) {
            erase_paragraphs(content, cell->first, cell->end);
            removed += cell->end - cell->first;
        }
    }

    auto entry = content.tables.find(caret_cell.table_id);
    if (entry != content.tables.end()) {
        std::vector<uint32_t>& grid = entry->second.grid;
        // The last remaining width is kept, and a grid shorter than the cells claim is left alone.
        if (grid.size() >= 2 && grid.size() > c) grid.erase(grid.begin() + c);
    }
    const size_t new_end = end - removed;
    // A row whose only cell was erased is gone, which leaves a gap in the numbers.
    renumber_rows(content, first, new_end);
    content.revision = next_generation();
    return Position{std::min(index, new_end - 1), 0};
}

std::optional<Position> delete_table(DocContent& content, size_t index) {
    if (!in_table(content, index)) return std::nullopt;
    // Read before the erase, after which index may name another paragraph or none.
    const uint32_t table_id = content.para(index).table_cell->table_id;
    const auto [first, end] = table_range(content, index);
    erase_paragraphs(content, first, end);
    content.tables.erase(table_id);
    // A table that was the whole content leaves one default paragraph behind, so the caret has
    // somewhere to go.
    if (content.paragraphs.empty()) {
        auto p = std::make_shared<Paragraph>(default_paragraph());
        p->para_id = next_generation();
        content.paragraphs.push_back(std::move(p));
    }
    content.revision = next_generation();
    return Position{std::min(first, content.paragraphs.size() - 1), 0};
}

std::optional<Position> toggle_table_borders(DocContent& content, size_t index) {
    if (!in_table(content, index)) return std::nullopt;
    auto entry = content.tables.find(content.para(index).table_cell->table_id);
    // A table without an entry keeps showing borders; there is nothing to store the change in.
    if (entry == content.tables.end()) return std::nullopt;
    entry->second.borders = !entry->second.borders;
    content.revision = next_generation();
    return std::nullopt;
}

void table_edit(Doc& doc, TableOp op) {
    if (doc.content.paragraphs.empty()) return;
    const size_t p = std::min<size_t>(doc.caret.paragraph, doc.content.paragraphs.size() - 1);
    if (!doc.content.para(p).table_cell) return;
    // Only after the checks, so a caret outside a table adds no undo step, and before any change,
    // as the snapshot must show the old state.
    push_undo(doc, UndoKind::Structural);
    DocContent& content = doc.content;
    std::optional<Position> reported;
    switch (op) {
        case TableOp::InsertRowAbove: reported = insert_table_row(content, p, false); break;
        case TableOp::InsertRowBelow: reported = insert_table_row(content, p, true); break;
        case TableOp::InsertColumnLeft: reported = insert_table_column(content, p, false); break;
        case TableOp::InsertColumnRight: reported = insert_table_column(content, p, true); break;
        case TableOp::DeleteRow: reported = delete_table_row(content, p); break;
        case TableOp::DeleteColumn: reported = delete_table_column(content, p); break;
        case TableOp::DeleteTable: reported = delete_table(content, p); break;
        case TableOp::ToggleBorders: reported = toggle_table_borders(content, p); break;
    }
    // Without a reported position the old caret is kept, clamped to the changed content. The
    // selection collapses there.
    const Position at = clamp_position(content, reported.value_or(doc.caret));
    doc.anchor = doc.caret = at;
    doc.typing_format.reset();
}

}  // namespace quorvel
