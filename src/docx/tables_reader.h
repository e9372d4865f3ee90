#pragma once
// Table rules of the body reader: flat tables of cell paragraphs, nested tables flattened.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "docx/props.h"

namespace quorvel {

struct StyleDef;

// Columns of the widest table the grid completion builds; a larger count would only come from
// a damaged or hostile file (gridBefore values up to 65535 on every row).
inline constexpr uint16_t kMaxGridColumns = 63;

struct TableFrame {
    std::vector<uint32_t> grid;
    std::optional<std::string> table_style;
    // The style's record, looked up once for all the table's paragraphs by the body reader.
    const StyleDef* table_style_def = nullptr;
    bool table_style_looked_up = false;
    size_t cell_paragraph_count = 0;
    std::optional<TableCell> open_cell;
    uint32_t table_id = 0;
    int32_t row = -1;
    uint16_t column = 0;
    bool nested = false;
    TableBorderSides own_borders;  // the table's tblBorders
    // Cells read, and those whose own borders draw a line.
    uint32_t cells = 0;
    uint32_t bordered_cells = 0;
    bool cell_bordered = false;
};

struct TableReadState {
    std::vector<TableFrame> frames;  // innermost last
    uint32_t next_table_id = 1;
};

struct CellContext {
    std::optional<TableCell> cell;
    const std::string* table_style = nullptr;  // the outermost frame's, while it is open
};

// The open cell and table style of the outermost open table; nothing outside tables.
CellContext current_cell_context(const std::vector<TableFrame>& frames);

// True for the elements the table rules handle (they are pushed like any other element).
bool is_table_element(std::string_view local, std::string_view parent);

void table_start(TableReadState& state, std::string_view local, std::string_view parent,
                 std::string_view attributes, std::vector<DocWarning>& warnings);
// End of tc or tbl: empty cells get a paragraph, a closed table stores its TableInfo. A table is
// bordered when its own borders over its style's (`style_borders`, the style chain's, none when
// the file does not define the style) draw a line; where neither sets a side, a defined style
// gives no borders and an undefined one borders unless it is TableNormal; a table is bordered
// too when most of its cells draw their own borders.
void table_end(TableReadState& state, std::string_view local, DocContent& content,
               const std::optional<TableBorderSides>& style_borders = std::nullopt);
// Counts paragraphs finished inside the outermost open cell.
void add_cell_paragraphs(TableReadState& state, size_t count);

// Gives every table a grid wide enough for its cells and ends the body outside a table.
void complete_table_grids(DocContent& content);

}  // namespace quorvel
