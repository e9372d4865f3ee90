#pragma once
// The page's context menu: clipboard actions, Select all and, in a table, the table operations.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/document.h"

namespace quorvel {

// 0 to 7 the TableOp of the same number, 8 cut, 9 copy, 10 paste, 11 select all, 255 none.
using ContextMenuChoice = uint8_t;
inline constexpr ContextMenuChoice kChoiceCut = 8;
inline constexpr ContextMenuChoice kChoiceCopy = 9;
inline constexpr ContextMenuChoice kChoicePaste = 10;
inline constexpr ContextMenuChoice kChoiceSelectAll = 11;
inline constexpr ContextMenuChoice kChoiceNone = 255;

// The borders flag of the caret's table, or none outside tables (or without a table entry).
using TableFlag = std::optional<bool>;
TableFlag table_flag(const Doc& doc);

struct ContextMenuEntry {
    std::string label;
    std::string shortcut;
    bool enabled = true;
    ContextMenuChoice choice = kChoiceNone;
    bool separator_before = false;
};

// The entries in order, labels in the current language.
std::vector<ContextMenuEntry> context_menu_entries(bool has_selection, TableFlag table);

// One entry as an ImGui menu item; a click writes its choice and closes the open menu.
void context_menu_item(ContextMenuChoice& slot, const std::string& label, const std::string& shortcut, bool enabled,
                       ContextMenuChoice choice);
// The menu's content; call between BeginPopup and EndPopup.
void show_context_menu(ContextMenuChoice& slot, bool has_selection, TableFlag table);

}  // namespace quorvel
