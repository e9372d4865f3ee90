#pragma once
// Editing tables in place. A table is a run of consecutive paragraphs with the same table id;
// a cell is a run of consecutive paragraphs of it with the same row and column.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "doc/document.h"

namespace quorvel {

enum class TableOp : uint8_t {
    InsertRowAbove = 0,
    InsertRowBelow = 1,
    InsertColumnLeft = 2,
    InsertColumnRight = 3,
    DeleteRow = 4,
    DeleteColumn = 5,
    DeleteTable = 6,
    ToggleBorders = 7,
};

struct CellRun {
    uint64_t first = 0;
    uint64_t end = 0;  // exclusive
    uint16_t row = 0;
    uint16_t column = 0;
    uint16_t span = 1;  // at least 1
    friend bool operator==(const CellRun&, const CellRun&) = default;
};

// A grid column with nothing to copy gets this width; no column is rescaled below the minimum.
inline constexpr uint32_t kDefaultGridWidth = 1440;
inline constexpr uint32_t kMinGridWidth = 360;

// The half-open paragraph range of the table around a paragraph that has a table cell.
std::pair<size_t, size_t> table_range(const DocContent& content, size_t index);

// Carries out op on the table around the caret, as one undo step; nothing when the caret is
// outside any table.
void table_edit(Doc& doc, TableOp op);

// These record no undo step. They report where the caret goes, or none when the paragraph is
// past the end or outside a table (then nothing changed).
std::optional<Position> insert_table_row(DocContent& content, size_t index, bool below);
std::optional<Position> insert_table_column(DocContent& content, size_t index, bool right);
std::optional<Position> delete_table_row(DocContent& content, size_t index);
std::optional<Position> delete_table_column(DocContent& content, size_t index);
std::optional<Position> delete_table(DocContent& content, size_t index);
// Reports none also on success: the caret stays where it is.
std::optional<Position> toggle_table_borders(DocContent& content, size_t index);

std::vector<CellRun> cell_runs(const std::vector<ParagraphRef>& paragraphs, size_t first, size_t end);
Paragraph new_cell_paragraph(const std::vector<ParagraphRef>& paragraphs, size_t template_index, const TableCell& cell);

}  // namespace quorvel
