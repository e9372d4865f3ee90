/*
 * Lets the user choose a table's size, either on a popup grid of cells or in a dialog with two
 * number fields. The popup paints its cells row by row from the caller's TableGridHover and queues
 * an insert for the clicked cell, or a command that opens the dialog. The dialog works on copies
 * of the sizes in app.insert_table_dialog and stores them back each frame until it is inserted or
 * cancelled. Both ways report the choice as cmd::InsertTable, with rows before columns.
 */
#include "ui/insert_table_dialog.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/language.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr ImU32 kRangeFill = IM_COL32(0xE4, 0xEF, 0xFA, 0xFF);
constexpr ImU32 kRangeStroke = IM_COL32(0x1B, 0x6E, 0xC2, 0xFF);
constexpr ImU32 kCellFill = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);
constexpr ImU32 kCellStroke = IM_COL32(0xD0, 0xD7, 0xDE, 0xFF);

// Returns whether the field is open for typing at its end.
bool size_field(const char* id, size_t& value, size_t max, bool take_keyboard) {
    // DragScalar reads and writes through a pointer to a 64-bit value; the check stops a build
    // where the conversion back to size_t could lose bits.
    static_assert(sizeof(size_t) == sizeof(ImU64));
    ImU64 v = value;
    const ImU64 lo = 1, hi = max;
    ImGui::SetNextItemWidth(80.0f);
    const ImGuiID item = ImGui::GetID(id);
    // Sampled before the field is drawn, because drawing it may release the mouse; comparing with
    // the state afterwards reveals the release.
    const bool held = GImGui->ActiveId == item && !ImGui::TempInputIsActive(item);
    // A focus request makes a drag field open for typing, and it has to come before the field it
    // is meant for.
    if (take_keyboard) ImGui::SetKeyboardFocusHere();
    // Typed values are clamped as well as dragged ones.
    ImGui::DragScalar(id, ImGuiDataType_U64, &v, 0.25f, &lo, &hi, "%llu", ImGuiSliderFlags_AlwaysClamp);
    value = static_cast<size_t>(v);
    // A click that did not drag opens the field for typing, as a number field does on a desktop.
    const float threshold = ImGui::GetIO().MouseDragThreshold;
    // Held before and inactive now means released in this frame. Both distances are squared: with
    // a threshold of 6, a movement of 4 pixels gives 16 < 36 and opens typing, while 7 gives 49
    // and counts as a drag.
    if (held && !ImGui::IsItemActive() && ImGui::GetIO().MouseDragMaxDistanceSqr[0] < threshold * threshold)
        ImGui::SetKeyboardFocusHere(-1);
    return ImGui::TempInputIsActive(item);
}

}  // namespace

std::string table_picker_label(const TableGridHover& hover) {
    if (hover.rows == 0) return tr("Insert table", "Sisipkan tabel");
    // Columns come first here, unlike in the command: 3 rows of 4 columns read "4 × 3".
    return fmt::format("{} \u00D7 {}", hover.columns, hover.rows);
}

bool in_picker_range(const TableGridHover& hover, size_t r, size_t c) {
    // Rows and columns count from 1 and the hovered cell is included: a hover of 2 rows and 3
    // columns covers r = 2, c = 3 but not r = 3.
    return hover.rows != 0 && r <= hover.rows && c <= hover.columns;
}

void table_picker_row(size_t r, const TableGridHover& shown, std::optional<TableCellChoice>& hovered,
                      std::optional<TableCellChoice>& clicked) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // Counting from 1 makes a cell's indices the size of the table it stands for.
    for (size_t c = 1; c <= kPickerColumns; ++c) {
        if (c > 1) ImGui::SameLine();
        // The buttons share one label, so the column id here and the row id pushed by the caller
        // keep them apart.
        ImGui::PushID(static_cast<int>(c));
        const bool pressed = ImGui::InvisibleButton("##sel", ImVec2(16.0f, 16.0f));
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const bool in_range = in_picker_range(shown, r, c);
        // An invisible button paints nothing itself; the cell is drawn over the rectangle it took
        // up.
        list.AddRectFilled(min, max, in_range ? kRangeFill : kCellFill, 1.0f);
        list.AddRect(min, max, in_range ? kRangeStroke : kCellStroke, 1.0f, 0, 1.0f);
        if (ImGui::IsItemHovered()) hovered = TableCellChoice{r, c};
        if (pressed) clicked = TableCellChoice{r, c};
        ImGui::PopID();
    }
}

bool table_picker_popup(TableGridHover& hover, std::vector<Command>& commands) {
    bool close = false;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
    // The label and all rows are painted from this copy, so they agree within a frame; a newly
    // hovered cell shows from the next one.
    const TableGridHover shown = hover;
    const std::string label = table_picker_label(shown);
    text_colored(kStrongText, label);
    std::optional<TableCellChoice> hovered, clicked;
    ImGui::PushID("grid");
    for (size_t r = 1; r <= kPickerRows; ++r) {
        ImGui::PushID(static_cast<int>(r));
        table_picker_row(r, shown, hovered, clicked);
        ImGui::PopID();
    }
    ImGui::PopID();
    // With no cell under the pointer the last range stays as it was.
    if (hovered) hover = TableGridHover{hovered->row, hovered->column};
    if (clicked) {
        commands.push_back(cmd::InsertTable{clicked->row, clicked->column});
        close = true;
    }
    ImGui::PopStyleVar();
    // The separator line: 2 above it from the grid's spacing and 4 below, about 6 in all.
    ImGui::Separator();
    if (ImGui::Button(tr("More\u2026###lainnya", "Lainnya\u2026###lainnya"))) {
        commands.push_back(cmd::ShowInsertTableDialog{});
        close = true;
    }
    // The popup is not closed here; true tells the caller that a size was picked or the dialog
    // asked for.
    return close;
}

void show_table_size_grid(size_t& columns, size_t& rows, int tab) {
    // ImGui 1.86 does not tab out of a number field opened for typing: Tab and Shift+Tab move the
    // typing from one field to the other here, starting from the first or the last.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    // Under this key the window's storage remembers which field was open for typing in the last
    // frame: 0 for columns, 1 for rows, -1 for neither.
    const ImGuiID typing_key = ImGui::GetID("##mengetik");
    const int typing = storage.GetInt(typing_key, -1);
    int target = -1;
    // The added 2 keeps the index from going negative. From columns (0), Shift+Tab gives -1 % 2 =
    // -1, then 1, which is rows; from rows (1), Tab gives 2 % 2 = 0, which is columns.
    if (tab != 0) target = typing < 0 ? (tab > 0 ? 0 : 1) : (((typing + tab) % 2) + 2) % 2;
    int typing_now = -1;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 4.0f));
    if (ImGui::BeginTable("##ukuran-tabel", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("Columns", "Kolom"));
        ImGui::TableNextColumn();
        if (size_field("##kolom", columns, kDialogMaxColumns, target == 0)) typing_now = 0;
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("Rows", "Baris"));
        ImGui::TableNextColumn();
        if (size_field("##baris", rows, kDialogMaxRows, target == 1)) typing_now = 1;
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // Written every frame, also with -1, so that the next Tab after typing has ended starts
    // afresh.
    storage.SetInt(typing_key, typing_now);
}

void show_insert_table_buttons(bool& insert, App& app) {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(kStrongText));
    const bool clicked = ImGui::Button(tr("Insert###sisipkan", "Sisipkan###sisipkan"));
    ImGui::PopStyleColor();
    if (clicked) insert = true;
    ImGui::SameLine();
    // Clears the dialog's state while its window is still being drawn, so code that runs later
    // must check the optional again.
    if (ImGui::Button(tr("Cancel###batal", "Batal###batal"))) app.insert_table_dialog.reset();
}

void show_insert_table_dialog(size_t& columns, size_t& rows, bool& insert, App& app, int tab) {
    show_table_size_grid(columns, rows, tab);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    show_insert_table_buttons(insert, app);
}

void draw_insert_table_dialog(App& app, std::vector<Command>& commands, DialogKeys keys) {
    if (!app.insert_table_dialog) return;
    // Local copies, because Cancel can empty the optional during drawing and the insert below
    // still needs the sizes after the reset.
    size_t rows = app.insert_table_dialog->rows;
    size_t columns = app.insert_table_dialog->columns;
    bool insert = false;
    bool open = true;
    const ImGuiIO& io = ImGui::GetIO();
    // Placed by its centre every frame, so the window stays in the middle when its own size or the
    // display's changes.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    const std::string title = std::string(tr("Insert table", "Sisipkan tabel")) + kInsertTableWindowId;
    if (ImGui::Begin(title.c_str(), &open, flags)) show_insert_table_dialog(columns, rows, insert, app, keys.tab);
    ImGui::End();
    // Comes before the Enter step: if both keys arrive in one frame, the dialog is already gone
    // and Enter inserts nothing. A click on Insert in the same frame wins over Escape.
    if (keys.escape && !insert) app.insert_table_dialog.reset();
    if (keys.enter && app.insert_table_dialog) insert = true;
    if (app.insert_table_dialog) {
        // While the dialog stays open, the edited sizes are stored for the next frame; the close
        // button or an insert ends it.
        if (open && !insert) {
            app.insert_table_dialog = InsertTableDialog{rows, columns};
        } else {
            app.insert_table_dialog.reset();
        }
    }
    if (insert) commands.push_back(cmd::InsertTable{rows, columns});
}

}  // namespace quorvel
