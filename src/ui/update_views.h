#pragma once
// The update banner under the toolbar and the updates window, both drawn from the update state
// in App; their buttons report through flags that the draw steps act on.
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/panels.h"

namespace quorvel {

class ShellContext;

// What the views' buttons asked for in one frame.
struct UpdateViewClicks {
    bool update_now = false;
    bool whats_new = false;
    bool download_page = false;  // "Open the download page"
    bool animating = false;      // a spinner was drawn: the next frame should come soon
};

// A small turning arc, one text line high.
void update_spinner();

// The banner's row. "Later" sets `dismissed` at once.
void show_update_banner(const std::vector<Notes>& notes, const UpdateStatus& status, bool& dismissed,
                        UpdateViewClicks& clicks);
// The updates window's body, at least 420 wide. `updates_off`: this copy runs no update thread,
// which an idle window with nothing else to say tells in one line.
void show_updates_window(const std::vector<Notes>& notes, bool checking, const std::optional<std::string>& info,
                         const UpdateStatus& status, bool installer_started, bool updates_off,
                         UpdateViewClicks& clicks);
// Every entry's heading and its lines in the current language.
void show_release_notes(const std::vector<Notes>& notes);

// The window's title with its fixed id.
std::string updates_window_title();

// Step 10 of the frame: the banner panel (when an update is offered and not dismissed), then
// "What's new" opens the updates window and "Update now" runs the installer.
void draw_update_banner(App& app, ShellContext& context, PanelLayout& room);
// Step 21 of the frame: the updates window while App.updates_open, then its close button and
// "Update now".
void draw_updates_window(App& app, ShellContext& context);

// "Update now": starts the Ready installer and closes the window, unless a tab is modified;
// a refusal by application control marks the version blocked.
void run_installer(App& app, ShellContext& context);

}  // namespace quorvel
