#pragma once
// The one popup of the toolbar's own (a colour palette, the table grid) that may be open. A
// button toggles its popup, opening one closes any other, Escape or a click elsewhere closes it.
// Kept per ImGui context, so every window attempt and every test starts with none open.
#include <imgui.h>

#include "gui/frame_input.h"

namespace quorvel {

// 0 when none is open.
ImGuiID open_popup_id();
bool is_popup_open_id(ImGuiID id);
// Closes the popup when it is the open one, else makes it the open one.
void toggle_popup_id(ImGuiID id);
// Closes the popup if it is the open one; another open popup stays.
void close_popup_id(ImGuiID id);

// Opens the popup area of the open popup `id` below a button: a framed window in the
// foreground with its top-left corner at `corner`, at least `min_width` wide. Returns false
// (and opens nothing) when the popup is not open; otherwise pair it with end_anchored_popup.
bool begin_anchored_popup(ImGuiID id, ImVec2 corner, float min_width);
// Ends the area and gives its screen rectangle.
void end_anchored_popup(ImVec2* min = nullptr, ImVec2* max = nullptr);

// Escape pressed in this frame.
bool escape_pressed();

// While a popup is open (a palette, a toolbar list, a menu, the page's context menu), Escape
// belongs to it: the popups close and the presses leave the frame's input, so that the page
// editor behind them never sees them. Call after NewFrame, before anything is drawn.
void escape_closes_popups(FrameInput& input);
// A pointer button was released in this frame (the end of a click), at the pointer position.
bool click_released(ImVec2* at = nullptr);

}  // namespace quorvel
