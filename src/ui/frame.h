#pragma once
// The application's per-frame update: every panel and window in a fixed order, then the queued
// commands, then the window title.
#include <string>

#include "app/app.h"

namespace quorvel {

class ShellContext;

void update_frame(App& app, ShellContext& context);

// Steps 1 to 7 (frame time, update messages, dropped files, close request, shortcuts, zoom
// gesture). The shell runs them before ImGui sees the frame's input, so that consumed presses
// never reach a widget; update_frame runs them itself when they have not run this frame.
void frame_input_steps(App& app, ShellContext& context);

// "{title} — Quorvel", "{title} • — Quorvel" when modified, "Quorvel" without a tab.
std::string window_title_for(const App& app);

// The status message while it is less than 8 seconds old at App::now.
std::optional<std::string> visible_status_text(const App& app);

// The extension of a dropped file's name, ASCII lower-cased; none for "..", a name without a
// full stop, or one whose only full stop comes first.
std::optional<std::string> dropped_file_extension(const std::string& path);
bool is_picture_extension(const std::string& extension);

// Runs the taken queue in order; a prompt that opens drops every command after it.
void run_pending_commands(App& app, ShellContext& context);

}  // namespace quorvel
