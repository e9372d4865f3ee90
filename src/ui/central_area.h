#pragma once
// The room the panels leave: the active tab's pages in a scroll area, or the start page.
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"

namespace quorvel {

class ShellContext;

// "dokumen" with the tab id, so every tab keeps its own scroll position.
ImGuiID document_scroll_id(uint64_t tab_id);

// Draws into the current window; appends what the start page asks for to `commands`.
void show_central_area(App& app, ShellContext& context, std::vector<Command>& commands);

// At most one command: the last click of the frame.
std::optional<Command> show_start_page(const std::vector<std::string>& recent_files);

}  // namespace quorvel
