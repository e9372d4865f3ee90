/*
 * Declares builders that turn the caret's format and the page setup into MenuEntry lists without
 * calling ImGui, and show_format_menu, which draws the complete list and appends the command of a
 * chosen entry to `commands`.
 */
#pragma once
// The Format menu: character formats, paragraph submenus with check marks, lists, indents and
// the page submenus.
#include <optional>
#include <vector>

#include "ui/menu_bar.h"

namespace quorvel {

std::vector<MenuEntry> format_menu_entries(bool has_tab, const std::optional<ParagraphFormat>& caret_format,
                                           const PageSetup& page);
std::vector<MenuEntry> style_menu_entries(const std::optional<ParagraphFormat>& caret_format);
std::vector<MenuEntry> alignment_menu_entries(const std::optional<ParagraphFormat>& caret_format);
std::vector<MenuEntry> line_spacing_menu_entries(const std::optional<ParagraphFormat>& caret_format);
std::vector<MenuEntry> paper_size_menu_entries(const PageSetup& page);
std::vector<MenuEntry> orientation_menu_entries(const PageSetup& page);
// The order is top, right, bottom, left; the types are equal, so the compiler does not notice
// swapped arguments.
std::vector<MenuEntry> margins_menu_entries(uint32_t top, uint32_t right, uint32_t bottom, uint32_t left);

void show_format_menu(std::vector<Command>& commands, bool has_tab, const std::optional<ParagraphFormat>& caret_format,
                      const PageSetup& page);

}  // namespace quorvel
