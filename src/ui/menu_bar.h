#pragma once
// The menu bar: eight menus whose entries only append commands. What they show comes from one
// snapshot of the application record taken before the bar is drawn.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "ui/panels.h"

namespace quorvel {

struct MenuBarState {
    std::vector<Command> commands;          // what the clicked entries ask for
    std::vector<std::string> recent_texts;  // newest first, display form
    bool has_tab = false;
    bool can_undo = false;
    bool can_redo = false;
    bool has_selection = false;
    bool comments_visible = false;
    std::optional<bool> table_borders;  // the caret's table; none outside tables
    std::optional<ParagraphFormat> caret_format;
    PageSetup page;
    std::vector<std::string> tab_titles;  // bare titles, in tab order
    size_t active = 0;
};

MenuBarState menu_bar_state(const App& app);

// One entry of a menu as it is drawn.
struct MenuEntry {
    enum class Kind : uint8_t { Item, Check, Separator, Submenu, Label };
    Kind kind = Kind::Item;
    std::string label;     // a check entry's label without its mark column
    std::string shortcut;  // empty: none
    bool enabled = true;
    bool checked = false;
    std::optional<Command> command;
    std::vector<MenuEntry> children;  // a submenu's entries
    std::string id;                   // a submenu's fixed id
    float text_size = 0;              // a label's font size; 0: the menu's
};

MenuEntry item_entry(std::string label, std::string shortcut, bool enabled, Command command);
MenuEntry check_entry(bool checked, std::string label, std::string shortcut, Command command);
MenuEntry separator_entry();
MenuEntry submenu_entry(std::string id, std::string title, std::vector<MenuEntry> children);
MenuEntry label_entry(std::string text, float size = 0);

// "✔ " before a checked label, four blanks before an unchecked one.
std::string check_mark_label(bool checked, std::string_view label);

std::vector<MenuEntry> file_menu_entries(const MenuBarState& state);
std::vector<MenuEntry> recent_menu_entries(const std::vector<std::string>& recent_texts);
std::vector<MenuEntry> edit_menu_entries(const MenuBarState& state);
std::vector<MenuEntry> view_menu_entries(const MenuBarState& state);
MenuEntry language_menu_entry();
std::vector<MenuEntry> insert_menu_entries(const MenuBarState& state);
std::vector<MenuEntry> table_menu_entries(const MenuBarState& state);
std::vector<MenuEntry> window_menu_entries(const MenuBarState& state);
std::vector<MenuEntry> help_menu_entries();

// Drawing inside an open menu; a click appends the entry's command and closes the whole menu.
bool menu_item(std::vector<Command>& commands, std::string_view label, std::string_view shortcut, bool enabled,
               const Command& command);
bool menu_check_item(std::vector<Command>& commands, bool checked, std::string_view label, std::string_view shortcut,
                     const Command& command);
void show_menu_entries(const std::vector<MenuEntry>& entries, std::vector<Command>& commands);

void show_file_menu(MenuBarState& state);
void show_recent_menu(const std::vector<std::string>& recent_texts, std::vector<Command>& commands);
void show_edit_menu(MenuBarState& state);
void show_view_menu(MenuBarState& state);
void language_menu(std::vector<Command>& commands);
void show_insert_menu(MenuBarState& state);
void show_table_menu(MenuBarState& state);
void show_window_menu(MenuBarState& state);
void show_help_menu(std::vector<Command>& commands);

// The eight titles; must run inside a window that has ImGuiWindowFlags_MenuBar.
void show_menu_bar(MenuBarState& state);
// Panel 1: the top panel with the bar. The commands stay in state.commands for the caller.
void show_menu_bar_panel(PanelLayout& room, MenuBarState& state);

}  // namespace quorvel
