/*
 * Flattens the tables of a document body into paragraphs that carry their cell, plus one TableInfo
 * for each outermost table. table_start and table_end follow the element events and keep a stack
 * of frames, in which only the outermost frame collects rows, cells and borders. Between them the
 * caller reports finished paragraphs through add_cell_paragraphs, which is how an empty cell is
 * recognised. complete_table_grids comes last, once all paragraphs and the page setup are in
 * place, because it measures both.
 */
#include "docx/tables_reader.h"

#include <algorithm>
#include <memory>

#include "xml/attributes.h"

namespace quorvel {

namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The list is searched first, so a document with many nested tables gets the warning once.
void add_warning(std::vector<DocWarning>& warnings, DocWarning w) {
    if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
}

}  // namespace

// Uses the front frame, so a paragraph in a nested table belongs to the outer cell. The style
// pointer points into that frame and is invalid once the frame is popped or the vector
// reallocates.
CellContext current_cell_context(const std::vector<TableFrame>& frames) {
    if (frames.empty()) return {};
    const TableFrame& outer = frames.front();
    return CellContext{outer.open_cell, outer.table_style ? &*outer.table_style : nullptr};
}

// Side names such as "left" also occur under other parents, for example tblCellMar, so they count
// only inside the two border elements.
bool is_table_element(std::string_view n, std::string_view parent) {
    return n == "tbl" || n == "tr" || n == "tc" || n == "tblStyle" || n == "gridCol" || n == "gridSpan" ||
           n == "gridBefore" || n == "vMerge" ||
           ((parent == "tblBorders" || parent == "tcBorders") && TableBorderSides::is_side(n));
}

void table_start(TableReadState& state, std::string_view n, std::string_view parent, std::string_view a,
                 std::vector<DocWarning>& warnings) {
    if (n == "tbl") {
        TableFrame frame;
        if (state.frames.empty()) {
            frame.table_id = state.next_table_id++;
        } else {
            // A nested table takes no id of its own, but its frame is still pushed so that its end
            // pops the right one.
            add_warning(warnings, 0);
            frame.nested = true;
        }
        state.frames.push_back(std::move(frame));
        return;
    }
    // Inside a nested table everything is skipped, so its rows and cells cannot move the outer
    // table's position.
    if (state.frames.size() != 1) return;
    TableFrame& f = state.frames.back();
    if (n == "tr") {
        // The row starts at -1, so the first tr makes it 0.
        if (f.row < INT32_MAX) ++f.row;
        f.column = 0;
    } else if (n == "tc") {
        TableCell cell;
        cell.table_id = f.table_id;
        cell.row = static_cast<uint16_t>(f.row < 0 ? 0 : f.row);
        cell.column = f.column;
        cell.grid_span = 1;
        cell.vertical_merge = VerticalMerge::None;
        f.open_cell = cell;
        f.cell_paragraph_count = 0;
        f.cell_bordered = false;
        if (f.cells < UINT32_MAX) ++f.cells;
    } else if (n == "tblStyle") {
        if (parent != "tblPr") return;
        auto v = xml_attr(a, "val");
        f.table_style = v ? std::optional<std::string>(v->str()) : std::nullopt;
        // A new style name makes the record looked up for the old one stale.
        f.table_style_looked_up = false;
    } else if (n == "gridCol") {
        if (parent != "tblGrid") return;
        auto w = attr_twips_u32(a, "w");
        // A column without a width still takes a place, because cells refer to columns by
        // position.
        f.grid.push_back(w ? std::clamp<uint32_t>(*w, 144, 31680) : 144);
    } else if (n == "gridSpan") {
        if (parent != "tcPr" || !f.open_cell) return;
        auto v = attr_u16(a, "val");
        f.open_cell->grid_span = (!v || *v == 0) ? 1 : std::min<uint16_t>(*v, 63);
    } else if (n == "vMerge") {
        if (parent != "tcPr" || !f.open_cell) return;
        auto v = xml_attr(a, "val");
        // A vMerge without a value continues the cell above; only "restart" begins a merge.
        f.open_cell->vertical_merge = (v && v->view() == "restart") ? VerticalMerge::Restart : VerticalMerge::Continue;
    } else if (n == "gridBefore") {
        if (parent != "trPr") return;
        // With gridBefore 2 the row's first cell lands in column 2.
        f.column = static_cast<uint16_t>(f.column + attr_u16(a, "val").value_or(0));
    } else if (parent == "tblBorders") {
        f.own_borders.set(n, a);
    } else if (parent == "tcBorders") {
        if (f.open_cell && border_is_visible(a)) f.cell_bordered = true;
    }
}

void table_end(TableReadState& state, std::string_view n, DocContent& content,
               const std::optional<TableBorderSides>& style_borders) {
    if (n == "tc") {
        if (state.frames.size() != 1) return;
        TableFrame& f = state.frames.back();
        if (!f.open_cell) return;
        const TableCell cell = *f.open_cell;
        f.open_cell.reset();
        // Cells exist only through their paragraphs, so a cell without one would be lost.
        if (f.cell_paragraph_count == 0) {
            auto p = std::make_shared<Paragraph>();
            p->para_id = next_generation();
            p->format.line_spacing = 240;
            p->format.space_before = 0;
            p->format.space_after = 0;
            p->table_cell = cell;
            content.paragraphs.push_back(std::move(p));
        }
        // Compared with half the cells when the table ends: of 5 cells 3 must be bordered, since 5
        // / 2 is 2, and of 4 also 3.
        if (f.cell_bordered) ++f.bordered_cells;
        // A cell in column 2 with span 3 puts the next one in column 5.
        f.column = static_cast<uint16_t>(f.column + cell.grid_span);
    } else if (n == "tbl") {
        if (state.frames.empty()) return;
        TableFrame f = std::move(state.frames.back());
        state.frames.pop_back();
        if (f.nested) return;
        TableBorderSides sides = style_borders.value_or(TableBorderSides{});
        sides.overlay(f.own_borders);
        bool borders = false;
        if (sides.any_set()) {
            borders = sides.any_visible();
        } else if (style_borders) {
            borders = false;  // a style the file defines, drawing no borders
        } else if (f.table_style) {
            borders = !iequals_ascii(*f.table_style, "TableNormal");
        }
        // Cells that draw their own lines (one writer sets every border so) make a grid too.
        if (!borders && f.bordered_cells > f.cells / 2) borders = true;
        content.tables.insert_or_assign(f.table_id, TableInfo{std::move(f.grid), borders});
    }
}

// Counts on the outermost frame, so a cell holding only a nested table with text is not taken for
// empty.
void add_cell_paragraphs(TableReadState& state, size_t count) {
    if (!state.frames.empty()) state.frames.front().cell_paragraph_count += count;
}

void complete_table_grids(DocContent& content) {
    std::map<uint32_t, uint16_t> needed;
    for (const auto& p : content.paragraphs) {
        if (!p->table_cell) continue;
        const TableCell& c = *p->table_cell;
        const uint16_t need = static_cast<uint16_t>(c.column + std::max<uint16_t>(c.grid_span, 1));
        uint16_t& slot = needed[c.table_id];
        slot = std::max(slot, need);
    }
    const PageSetup& ps = content.page_setup;
    const uint64_t margins = static_cast<uint64_t>(ps.left) + ps.right;
    const uint64_t text_width = std::max<uint64_t>(ps.width > margins ? ps.width - margins : 0, 1440);
    for (const auto& [id, need16] : needed) {
        // A table that has cells but was never closed has no entry yet; it gets an empty grid with
        // borders.
        auto [it, inserted] = content.tables.try_emplace(id, TableInfo{{}, true});
        std::vector<uint32_t>& grid = it->second.grid;
        const size_t need = std::min<uint16_t>(need16, kMaxGridColumns);
        if (grid.size() >= need) continue;
        const size_t missing = need - grid.size();
        uint64_t sum = 0;
        for (uint32_t w : grid) sum += w;
        const uint64_t free = text_width > sum ? text_width - sum : 0;
        // With a text width of 9360 and two columns of 2000, three missing columns share 5360 and
        // get 1786 each. When nothing is left over, each gets 720.
        const uint32_t share = static_cast<uint32_t>(std::max<uint64_t>(free / missing, 720));
        grid.insert(grid.end(), missing, share);
    }
    if (!content.paragraphs.empty() && content.paragraphs.back()->table_cell) {
        auto p = std::make_shared<Paragraph>();
        p->para_id = next_generation();
        p->mark_format = content.paragraphs.back()->mark_format;
        content.paragraphs.push_back(std::move(p));
    }
}

}  // namespace quorvel
