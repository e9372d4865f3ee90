#pragma once
// The table picker under the toolbar button (up to 8 × 10) and the insert-table dialog.
#include <optional>
#include <vector>

#include "app/app.h"
#include "ui/widgets.h"
#include "app/command.h"

namespace quorvel {

struct TableCellChoice {
    size_t row = 0;
    size_t column = 0;
    friend bool operator==(const TableCellChoice&, const TableCellChoice&) = default;
};

inline constexpr size_t kPickerRows = 8;
inline constexpr size_t kPickerColumns = 10;
inline constexpr size_t kDialogMaxColumns = 63;
inline constexpr size_t kDialogMaxRows = 200;

// "{columns} × {rows}" of the hovered cell, or "Insert table" / "Sisipkan tabel" with none.
std::string table_picker_label(const TableGridHover& hover);
// Whether the cell (row r, column c, from 1) lies in the hovered block.
bool in_picker_range(const TableGridHover& hover, size_t r, size_t c);

// The picker's content in its popup. A hovered cell is stored in `hover`; a clicked cell appends
// InsertTable and "More…" appends ShowInsertTableDialog. True when the popup should close.
bool table_picker_popup(TableGridHover& hover, std::vector<Command>& commands);
// One row of ten 16 × 16 cells, coloured from `shown` (the hover at the start of the frame).
void table_picker_row(size_t r, const TableGridHover& shown, std::optional<TableCellChoice>& hovered,
                      std::optional<TableCellChoice>& clicked);

// The dialog window's fixed id, whatever its title.
inline constexpr const char* kInsertTableWindowId = "###sisipkan-tabel";

// The dialog's content; Cancel clears app.insert_table_dialog at once.
// `tab`: Tab presses less Shift+Tab presses, which move the typing between the two fields.
void show_insert_table_dialog(size_t& columns, size_t& rows, bool& insert, App& app, int tab = 0);
void show_table_size_grid(size_t& columns, size_t& rows, int tab = 0);
void show_insert_table_buttons(bool& insert, App& app);

// Every frame while app.insert_table_dialog is set: the window, then its after-steps. Insert
// (or Enter) appends InsertTable(rows, columns) to `commands`; Escape is Cancel.
void draw_insert_table_dialog(App& app, std::vector<Command>& commands, DialogKeys keys = {});

}  // namespace quorvel
