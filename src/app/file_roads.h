#pragma once
// The open and save roads as the commands, the command line and dropped files use them.
#include <string>

#include "app/app.h"

namespace quorvel {

// Activates the tab that has the path, or opens the file into a new tab (its message on failure).
// read gives the document; load_document when it is empty.
void open_path(App& app, const std::string& path, const DocumentReader& read = {});
// The open dialog; each chosen file goes through open_path.
void open_dialog(App& app);
// A tab whose first layout ran out of memory: it goes, with "Could not open {title}: not enough
// memory", and the other tabs stay as they were.
void drop_tab_without_layout(App& app, size_t index);

// True when the document was saved; a package shown simplified asks first.
bool save_command(App& app, size_t index);
// Writes the tab to path; true when it was written and moved into place.
bool save_to_path(App& app, size_t index, const std::string& path, bool as_text);
// Asks for a path and a format; true when the document was saved there.
bool save_as_dialog(App& app, size_t index);

}  // namespace quorvel
