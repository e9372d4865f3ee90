#pragma once
// The tab strip (one tab per open document) and the warnings strip under it.
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "ui/panels.h"

namespace quorvel {

struct TabStripOutput {
    std::vector<Command> commands;       // ActivateTab per title click
    std::optional<size_t> close_request;  // the tab whose close button was clicked
};

// The title with " •" when the tab has unsaved changes.
std::string tab_title_text(const Doc& doc);
// The file's whole path, or "Not saved yet".
std::string tab_tooltip_text(const Doc& doc);

void show_tab(const Doc& doc, size_t index, bool active, TabStripOutput& out);
void show_tab_strip(const std::vector<Doc>& tabs, size_t active, TabStripOutput& out);
// Panel 4, drawn only while a tab is open; the caller carries the close request out.
TabStripOutput show_tab_strip_panel(PanelLayout& room, const std::vector<Doc>& tabs, size_t active);

// Whether panel 5 is shown: the active tab has warnings it was not told to hide.
bool warnings_strip_shown(const App& app);
// One label per warning kind of the document, in its order, in the current language.
std::vector<std::string> warnings_strip_labels(const Doc& doc);
bool has_nested_tables_warning(const Doc& doc);
// The strip's sentence naming the labels joined with ", ".
std::string warnings_sentence(const std::vector<std::string>& labels);

void show_warnings_strip(const std::vector<std::string>& labels, bool nested_tables, bool& dismissed);
// Panel 5 for the active tab, when warnings_strip_shown; "Understood" sets its dismissed flag.
void show_warnings_strip_panel(PanelLayout& room, Doc& doc);

}  // namespace quorvel
