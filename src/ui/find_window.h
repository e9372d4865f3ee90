#pragma once
// The find-and-replace window: the query and replacement fields, the step buttons, and the two
// replace actions, which run where they are clicked because they need this frame's clicks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "core/utf8.h"

namespace quorvel {

class ShellContext;

// What the panel's controls did in one frame besides appending commands.
struct FindPanelClicks {
    bool replace = false;
    bool replace_all = false;
    bool focus_asked = false;  // the query field asked for the keyboard
};

// "12 replaced." / "12 diganti."
std::string replaced_text(uint64_t count);
// "\"abc\" not found." / "\"abc\" tidak ditemukan."
std::string not_found_text(std::string_view query);

// Whether a selected text counts as the query: byte for byte with match case, else by full
// lower case.
bool selection_matches_query(std::string_view selected, std::string_view query, bool match_case);
// Drops every control character except the tab, so a replacement cannot break a paragraph.
CodePoints filtered_replacement(std::string_view replacement);

// Replaces every non-overlapping match in every paragraph as one structural undo step; when
// nothing matches, the document and both histories stay as they were. Returns the count.
uint64_t replace_all_matches(Doc& doc, std::string_view query, std::string_view replacement, bool match_case);
// The Replace button: the selection is replaced when it is the query, then the next match is
// selected; the result line tells when there is none.
void replace_action(Doc& doc, FindState& find);
// The Replace all button: every match replaced, the count in the result line.
void replace_all_action(Doc& doc, FindState& find);

void find_fields(FindState& find, bool focus, std::vector<Command>& commands, FindPanelClicks& clicks);
void find_buttons(FindState& find, std::vector<Command>& commands, FindPanelClicks& clicks);
// The window's content.
void show_find_panel(FindState& find, bool focus, std::vector<Command>& commands, FindPanelClicks& clicks);

// The window's title in the current language.
std::string find_window_title(bool replace_mode);

// Every frame while App.find.open and a tab is open: takes the focus request, draws the window,
// closes it on its close button, runs Replace or Replace all on the active tab, and leaves the
// window's commands (Enter, Next, Previous) in `commands` for App.pending.
void draw_find_window(App& app, ShellContext& context, std::vector<Command>& commands);
// Before ImGui sees the frame's keys: Escape while a field of the find window has the keyboard
// closes the window (and leaves the field as typed); the page takes the keyboard back.
void escape_closes_find(App& app, ShellContext& context);

}  // namespace quorvel
