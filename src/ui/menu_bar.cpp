/*
 * Describes the menus as MenuEntry data and draws them with ImGui. menu_bar_state first copies
 * what the menus need out of App; the *_menu_entries builders turn that snapshot into entries, and
 * show_menu_entries walks them, calling itself through draw_entry for submenus. A chosen entry
 * runs nothing: its command is appended to a list, which update_frame moves to the pending queue
 * and runs at the end of the frame. The snapshot must therefore be taken anew each frame, before
 * show_menu_bar_panel.
 */
#include "ui/menu_bar.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/file_paths.h"
#include "core/language.h"
#include "gui/menu_entry.h"
#include "ui/edge_panel.h"
#include "ui/format_menu.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kHintTextSize = 11.5f;

void push_entry(std::vector<Command>& commands, const Command& command) {
    commands.push_back(command);
    // Closes the menu with every submenu, not only the innermost one.
    ImGui::CloseCurrentPopup();
}

// ImGui hashes only what follows "###", so "File###menu-file" and "Berkas###menu-file" are the
// same menu.
std::string with_id(std::string_view title, std::string_view id) {
    std::string out(title);
    out += "###";
    out += id;
    return out;
}

// Item and Check entries without a command draw nothing, since there would be nothing to append.
void draw_entry(const MenuEntry& entry, std::vector<Command>& commands) {
    switch (entry.kind) {
        case MenuEntry::Kind::Item:
            if (entry.command) menu_item(commands, entry.label, entry.shortcut, entry.enabled, *entry.command);
            break;
        case MenuEntry::Kind::Check:
            if (entry.command) menu_check_item(commands, entry.checked, entry.label, entry.shortcut, *entry.command);
            break;
        case MenuEntry::Kind::Separator:
            ImGui::Separator();
            break;
        case MenuEntry::Kind::Submenu:
            // Submenu titles are the program's own texts; the id after "###" keeps the submenu
            // open across a change of language.
            if (ImGui::BeginMenu(with_id(entry.label, entry.id).c_str())) {
                // Recursion into the submenu's own entries; they append to the same list, so the
                // nesting depth does not matter to the caller.
                show_menu_entries(entry.children, commands);
                ImGui::EndMenu();
            }
            break;
        case MenuEntry::Kind::Label:
            // A size of 0 or less selects the normal text size.
            if (entry.text_size > 0) {
                text_sized(entry.text_size, kMutedText, entry.label);
            } else {
                text_colored(kMutedText, entry.label);
            }
            break;
    }
}

// The caret's table: none unless the caret paragraph is a cell whose table has its record.
std::optional<bool> caret_table_borders(const Doc& doc) {
    // Three answers: no value outside a table, otherwise whether that table shows its borders.
    // insert_menu_entries and table_menu_entries also use the mere presence of a value as "the
    // caret is in a table".
    const DocContent& content = doc.content;
    // Has to come before the clamp below, because an empty document has no last index.
    if (content.paragraphs.empty()) return std::nullopt;
    // A caret beyond the end falls back to the last paragraph: caret paragraph 7 in a document of
    // 5 gives index 4.
    const size_t index = std::min<uint64_t>(doc.caret.paragraph, content.size() - 1);
    const auto& cell = content.para(index).table_cell;
    if (!cell) return std::nullopt;
    const auto found = content.tables.find(cell->table_id);
    if (found == content.tables.end()) return std::nullopt;
    return found->second.borders;
}

}  // namespace

// Copies texts and flags out of App, so the builders need neither App nor Doc. Without an active
// document the undo, redo, selection, table, format and page fields keep the defaults of
// MenuBarState.
MenuBarState menu_bar_state(const App& app) {
    MenuBarState state;
    state.recent_texts.reserve(app.recent_files.size());
    // The order must match app.recent_files, because the entry at position i sends OpenRecent{i}.
    for (const std::string& path : app.recent_files) state.recent_texts.push_back(display_path(path));
    state.has_tab = !app.tabs.empty();
    state.comments_visible = app.comments_visible;
    state.active = app.active;
    state.tab_titles.reserve(app.tabs.size());
    // Same order as app.tabs, so that a position in this list can serve as the index in
    // ActivateTab and be compared with state.active.
    for (const Doc& doc : app.tabs) state.tab_titles.push_back(doc.title);
    if (const Doc* doc = app.active_doc()) {
        state.can_undo = !doc->undo_stack.empty();
        state.can_redo = !doc->redo_stack.empty();
        state.has_selection = doc->has_selection();
        state.table_borders = caret_table_borders(*doc);
        // Guards the index calculation as in caret_table_borders; an empty document leaves
        // caret_format unset and the paragraph submenus without ticks.
        if (!doc->content.paragraphs.empty()) {
            const size_t index = std::min<uint64_t>(doc->caret.paragraph, doc->content.size() - 1);
            state.caret_format = doc->content.para(index).format;
        }
        state.page = doc->content.page_setup;
    }
    return state;
}

// Builds an entry that can be greyed out. The shortcut is only text for the menu:
// frame_input_steps calls keyboard_shortcuts without any menu entries, so a changed text here does
// not change the key.
MenuEntry item_entry(std::string label, std::string shortcut, bool enabled, Command command) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Item;
    e.label = std::move(label);
    e.shortcut = std::move(shortcut);
    e.enabled = enabled;
    e.command = std::move(command);
    return e;
}

// Takes no enabled flag, as menu_check_item draws check entries enabled in every case.
MenuEntry check_entry(bool checked, std::string label, std::string shortcut, Command command) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Check;
    e.label = std::move(label);
    e.shortcut = std::move(shortcut);
    e.checked = checked;
    e.command = std::move(command);
    return e;
}

MenuEntry separator_entry() {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Separator;
    return e;
}

// `id` identifies the submenu to ImGui and stays fixed, while `title` is the translated text the
// user sees.
MenuEntry submenu_entry(std::string id, std::string title, std::vector<MenuEntry> children) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Submenu;
    e.id = std::move(id);
    e.label = std::move(title);
    e.children = std::move(children);
    return e;
}

MenuEntry label_entry(std::string text, float size) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Label;
    e.label = std::move(text);
    // A label has no command and is drawn as muted text, so it cannot be chosen.
    e.enabled = false;
    e.text_size = size;
    return e;
}

std::string check_mark_label(bool checked, std::string_view label) {
    // Unticked labels get four spaces in place of the mark and its space, which keeps the texts
    // roughly in line.
    std::string out = checked ? "\u2714 " : "    ";
    out += label;
    return out;
}

// New, Open, Recent files and Exit work without a document; saving and closing need a tab.
std::vector<MenuEntry> file_menu_entries(const MenuBarState& s) {
    return {
        item_entry(tr("New", "Baru"), "Ctrl+N", true, cmd::NewDocument{}),
        item_entry(tr("Open…", "Buka…"), "Ctrl+O", true, cmd::OpenDocument{}),
        submenu_entry("recent", tr("Recent files", "Terakhir dibuka"), recent_menu_entries(s.recent_texts)),
        separator_entry(),
        item_entry(tr("Save", "Simpan"), "Ctrl+S", s.has_tab, cmd::Save{}),
        item_entry(tr("Save as…", "Simpan sebagai…"), "Ctrl+Shift+S", s.has_tab, cmd::SaveAs{}),
        separator_entry(),
        item_entry(tr("Close", "Tutup"), "Ctrl+W", s.has_tab, cmd::CloseTab{}),
        item_entry(tr("Exit", "Keluar"), "Alt+F4", true, cmd::Exit{}),
    };
}

std::vector<MenuEntry> recent_menu_entries(const std::vector<std::string>& recent_texts) {
    std::vector<MenuEntry> entries;
    // A disabled "(empty)" line stands in for the list, so the submenu never opens with no
    // content.
    if (recent_texts.empty()) {
        entries.push_back(label_entry(tr("(empty)", "(kosong)")));
        return entries;
    }
    entries.reserve(recent_texts.size());
    for (size_t i = 0; i < recent_texts.size(); ++i) {
        // The index is sent, not the text, since the text is only the display form of the path.
        entries.push_back(item_entry(recent_texts[i], "", true, cmd::OpenRecent{i}));
    }
    return entries;
}

// Undo and Redo follow the active document's stacks, Cut and Copy need a selection, and the
// remaining commands need only a tab.
std::vector<MenuEntry> edit_menu_entries(const MenuBarState& s) {
    return {
        item_entry(tr("Undo", "Urungkan"), "Ctrl+Z", s.can_undo, cmd::Undo{}),
        item_entry(tr("Redo", "Ulangi"), "Ctrl+Y", s.can_redo, cmd::Redo{}),
        separator_entry(),
        item_entry(tr("Cut", "Potong"), "Ctrl+X", s.has_selection, cmd::Cut{}),
        item_entry(tr("Copy", "Salin"), "Ctrl+C", s.has_selection, cmd::Copy{}),
        item_entry(tr("Paste", "Tempel"), "Ctrl+V", s.has_tab, cmd::Paste{}),
        item_entry(tr("Select all", "Pilih semua"), "Ctrl+A", s.has_tab, cmd::SelectAll{}),
        separator_entry(),
        item_entry(tr("Find…", "Cari…"), "Ctrl+F", s.has_tab, cmd::Find{}),
        item_entry(tr("Replace…", "Ganti…"), "Ctrl+H", s.has_tab, cmd::Replace{}),
        item_entry(tr("Find next", "Cari berikutnya"), "F3", s.has_tab, cmd::FindNext{}),
        item_entry(tr("Find previous", "Cari sebelumnya"), "Shift+F3", s.has_tab, cmd::FindPrevious{}),
    };
}

// The zoom entries need a tab, but the comments panel and the language can be switched without
// one.
std::vector<MenuEntry> view_menu_entries(const MenuBarState& s) {
    return {
        item_entry(tr("Zoom in", "Perbesar"), "Ctrl++", s.has_tab, cmd::ZoomIn{}),
        item_entry(tr("Zoom out", "Perkecil"), "Ctrl+\u2212", s.has_tab, cmd::ZoomOut{}),
        item_entry("100%", "Ctrl+0", s.has_tab, cmd::SetZoom{1.0f}),
        item_entry(tr("Page width", "Lebar halaman"), "", s.has_tab, cmd::ZoomToPageWidth{}),
        separator_entry(),
        check_entry(s.comments_visible, tr("Comments panel", "Panel komentar"), "", cmd::ToggleCommentsPanel{}),
        separator_entry(),
        language_menu_entry(),
    };
}

// Shared by the View and Help menus, so the two cannot drift apart. The language names are not
// passed through tr and read the same in either setting.
MenuEntry language_menu_entry() {
    const bool english = current_language() == Language::English;
    return submenu_entry("language", tr("Language (Bahasa)", "Bahasa (Language)"),
                         {
                             check_entry(english, "English", "", cmd::SetLanguage{Language::English}),
                             check_entry(!english, "Bahasa Indonesia", "", cmd::SetLanguage{Language::Indonesian}),
                         });
}

std::vector<MenuEntry> insert_menu_entries(const MenuBarState& s) {
    // An absent table_borders alone is not enough, because it is also absent when no tab is open.
    // Table and Page break are therefore greyed both without a tab and inside a table.
    const bool outside_table = s.has_tab && !s.table_borders.has_value();
    return {
        item_entry(tr("Picture…", "Gambar…"), "", s.has_tab, cmd::InsertPicture{}),
        item_entry(tr("Table…", "Tabel…"), "", outside_table, cmd::ShowInsertTableDialog{}),
        item_entry(tr("Comment…", "Komentar…"), "Ctrl+Alt+M", s.has_tab, cmd::ShowCommentDialog{}),
        item_entry(tr("Page break", "Pemisah halaman"), "Ctrl+Enter", outside_table, cmd::InsertPageBreak{}),
        item_entry(tr("Today's date", "Tanggal hari ini"), "", s.has_tab, cmd::InsertDate{}),
    };
}

std::vector<MenuEntry> table_menu_entries(const MenuBarState& s) {
    const bool in_table = s.table_borders.has_value();
    const bool outside_table = s.has_tab && !in_table;
    // Every table operation is enabled under the same condition, in_table, so the rows below
    // differ only in text and code.
    auto op = [&](const char* en, const char* id, TableOp code) {
        return item_entry(tr(en, id), "", in_table, cmd::EditTable{code});
    };
    // Outside tables the entry reads as for shown borders, disabled.
    const bool hidden = s.table_borders == std::optional<bool>(false);
    return {
        item_entry(tr("Insert table…", "Sisipkan tabel…"), "", outside_table, cmd::ShowInsertTableDialog{}),
        separator_entry(),
        op("Insert row above", "Sisipkan baris di atas", TableOp::InsertRowAbove),
        op("Insert row below", "Sisipkan baris di bawah", TableOp::InsertRowBelow),
        op("Insert column left", "Sisipkan kolom di kiri", TableOp::InsertColumnLeft),
        op("Insert column right", "Sisipkan kolom di kanan", TableOp::InsertColumnRight),
        separator_entry(),
        op("Delete row", "Hapus baris", TableOp::DeleteRow),
        op("Delete column", "Hapus kolom", TableOp::DeleteColumn),
        op("Delete table", "Hapus tabel", TableOp::DeleteTable),
        separator_entry(),
        hidden ? op("Show borders", "Tampilkan garis tepi", TableOp::ToggleBorders)
               : op("Hide borders", "Sembunyikan garis tepi", TableOp::ToggleBorders),
        separator_entry(),
        label_entry(tr("Tab / Shift+Tab: next / previous cell", "Tab / Shift+Tab: sel berikut / sebelumnya"),
                    kHintTextSize),
    };
}

std::vector<MenuEntry> window_menu_entries(const MenuBarState& s) {
    std::vector<MenuEntry> entries;
    // Room for the tabs plus the separator and Next document: 3 tabs make 5 entries.
    entries.reserve(s.tab_titles.size() + 2);
    for (size_t i = 0; i < s.tab_titles.size(); ++i) {
        entries.push_back(check_entry(i == s.active, s.tab_titles[i], "", cmd::ActivateTab{i}));
    }
    // With no tabs the separator would be the first line, so it is left out and only the greyed
    // Next document remains.
    if (!s.tab_titles.empty()) entries.push_back(separator_entry());
    entries.push_back(
        item_entry(tr("Next document", "Dokumen berikutnya"), "Ctrl+Tab", s.tab_titles.size() > 1, cmd::NextTab{}));
    return entries;
}

std::vector<MenuEntry> help_menu_entries() {
    return {
        item_entry(tr("Check for updates…", "Periksa pembaruan…"), "", true, cmd::CheckForUpdates{}),
        language_menu_entry(),
        separator_entry(),
        item_entry(tr("Zelmor Office website", "Situs Zelmor Office"), "", true, cmd::OpenWebsite{}),
        item_entry(tr("About Quorvel", "Tentang Quorvel"), "", true, cmd::ShowAbout{}),
    };
}

// Draws one entry and returns true only in the frame in which it is chosen, after its command has
// been appended and the menus closed.
bool menu_item(std::vector<Command>& commands, std::string_view label, std::string_view shortcut, bool enabled,
               const Command& command) {
    if (!menu_entry(label, shortcut, enabled)) return false;
    push_entry(commands, command);
    return true;
}

bool menu_check_item(std::vector<Command>& commands, bool checked, std::string_view label, std::string_view shortcut,
                     const Command& command) {
    // The tick is part of the label text, so a check entry otherwise behaves like an enabled
    // ordinary entry.
    return menu_item(commands, check_mark_label(checked, label), shortcut, true, command);
}

void show_menu_entries(const std::vector<MenuEntry>& entries, std::vector<Command>& commands) {
    for (size_t i = 0; i < entries.size(); ++i) {
        // The position serves as id, so two entries with equal texts, such as two tabs with the
        // same title, stay separate for ImGui.
        ImGui::PushID(static_cast<int>(i));
        draw_entry(entries[i], commands);
        ImGui::PopID();
    }
}

void show_file_menu(MenuBarState& state) { show_menu_entries(file_menu_entries(state), state.commands); }
void show_recent_menu(const std::vector<std::string>& recent_texts, std::vector<Command>& commands) {
    show_menu_entries(recent_menu_entries(recent_texts), commands);
}
void show_edit_menu(MenuBarState& state) { show_menu_entries(edit_menu_entries(state), state.commands); }
void show_view_menu(MenuBarState& state) { show_menu_entries(view_menu_entries(state), state.commands); }
// The braces build a list with a single entry, so the language choice appears as one submenu in
// whatever menu is open.
void language_menu(std::vector<Command>& commands) { show_menu_entries({language_menu_entry()}, commands); }
void show_insert_menu(MenuBarState& state) { show_menu_entries(insert_menu_entries(state), state.commands); }
void show_table_menu(MenuBarState& state) { show_menu_entries(table_menu_entries(state), state.commands); }
void show_window_menu(MenuBarState& state) { show_menu_entries(window_menu_entries(state), state.commands); }
void show_help_menu(std::vector<Command>& commands) { show_menu_entries(help_menu_entries(), commands); }

void show_menu_bar(MenuBarState& state) {
    // EndMenuBar may only be called after a successful BeginMenuBar, hence the early return.
    if (!ImGui::BeginMenuBar()) return;
    // One row per top-level menu. `show` is a plain function pointer, so functions with another
    // signature are wrapped in lambdas, which must not capture anything.
    struct Title {
        const char* english;
        const char* indonesian;
        const char* id;
        void (*show)(MenuBarState&);
    };
    static constexpr Title kTitles[] = {
        {"File", "Berkas", "menu-file", show_file_menu},
        {"Edit", "Edit", "menu-edit", show_edit_menu},
        {"View", "Tampilan", "menu-view", show_view_menu},
        {"Insert", "Sisipkan", "menu-insert", show_insert_menu},
        {"Table", "Tabel", "menu-table", show_table_menu},
        {"Format", "Format", "menu-format",
         [](MenuBarState& s) { show_format_menu(s.commands, s.has_tab, s.caret_format, s.page); }},
        {"Window", "Jendela", "menu-window", show_window_menu},
        {"Help", "Bantuan", "menu-help", [](MenuBarState& s) { show_help_menu(s.commands); }},
    };
    for (const Title& title : kTitles) {
        // BeginMenu returns true only while the menu is open, so the entries of closed menus are
        // not built at all.
        if (ImGui::BeginMenu(with_id(tr(title.english, title.indonesian), title.id).c_str())) {
            title.show(state);
            ImGui::EndMenu();
        }
    }
    ImGui::EndMenuBar();
}

void show_menu_bar_panel(PanelLayout& room, MenuBarState& state) {
    PanelFrame frame;  // the default panel frame: the style's fill, no outline
    // The MenuBar flag is required: without it BeginMenuBar returns false and no menu appears. The
    // closing call gets the same edge and frame as this one.
    begin_edge_panel(room, PanelEdge::Top, "##quorvel-menu-bar", frame, ImGuiWindowFlags_MenuBar);
    show_menu_bar(state);
    end_edge_panel(room, PanelEdge::Top, frame);
}

}  // namespace quorvel
