/*
 * Builds the page's popup menu from two facts, whether text is selected and the borders flag of
 * the caret's table. The list is made anew on each show_context_menu call, so labels and enabled
 * states follow the document. A click travels back as a number in the caller's slot, and nothing
 * here edits the document.
 */
#include "editor/context_menu.h"

#include <imgui.h>

#include "core/language.h"
#include "gui/menu_entry.h"

namespace quorvel {

TableFlag table_flag(const Doc& doc) {
    if (doc.content.paragraphs.empty()) return std::nullopt;
    // The stored caret may lie past the end of the text, so it is clamped before it indexes a
    // paragraph.
    const Position caret = clamp_position(doc.content, doc.caret);
    const auto& cell = doc.content.para(caret.paragraph).table_cell;
    if (!cell) return std::nullopt;
    auto it = doc.content.tables.find(cell->table_id);
    if (it == doc.content.tables.end()) return std::nullopt;
    return it->second.borders;
}

std::vector<ContextMenuEntry> context_menu_entries(bool has_selection, TableFlag table) {
    std::vector<ContextMenuEntry> e = {
        {tr("Cut", "Potong"), "Ctrl+X", has_selection, kChoiceCut, false},
        {tr("Copy", "Salin"), "Ctrl+C", has_selection, kChoiceCopy, false},
        {tr("Paste", "Tempel"), "Ctrl+V", true, kChoicePaste, false},
        {tr("Select all", "Pilih semua"), "Ctrl+A", true, kChoiceSelectAll, true},
    };
    // Tests that a flag is present, not its value: a table with hidden borders (false) still gets
    // its eight entries.
    if (table) {
        e.push_back({tr("Insert row above", "Sisipkan baris di atas"), "", true, 0, true});
        e.push_back({tr("Insert row below", "Sisipkan baris di bawah"), "", true, 1, false});
        e.push_back({tr("Insert column left", "Sisipkan kolom di kiri"), "", true, 2, false});
        e.push_back({tr("Insert column right", "Sisipkan kolom di kanan"), "", true, 3, false});
        e.push_back({tr("Delete row", "Hapus baris"), "", true, 4, false});
        e.push_back({tr("Delete column", "Hapus kolom"), "", true, 5, false});
        e.push_back({tr("Delete table", "Hapus tabel"), "", true, 6, false});
        e.push_back({*table ? tr("Hide borders", "Sembunyikan garis tepi") : tr("Show borders", "Tampilkan garis tepi"),
                     "", true, 7, false});
    }
    return e;
}

void context_menu_item(ContextMenuChoice& slot, const std::string& label, const std::string& shortcut, bool enabled,
                       ContextMenuChoice choice) {
    // The choice differs for each entry, so IDs made inside stay apart even where two translated
    // labels agree.
    ImGui::PushID(choice);
    if (menu_entry(label, shortcut, enabled)) {
        // Without a click the slot keeps its old value, so callers set it to kChoiceNone first.
        slot = choice;
        ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
}

void show_context_menu(ContextMenuChoice& slot, bool has_selection, TableFlag table) {
    for (const ContextMenuEntry& e : context_menu_entries(has_selection, table)) {
        if (e.separator_before) ImGui::Separator();
        context_menu_item(slot, e.label, e.shortcut, e.enabled, e.choice);
    }
}

}  // namespace quorvel
