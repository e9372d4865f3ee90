#pragma once
// ImGui keeps every window it ever made, with its draw buffers, for the rest of the run; it has no
// call to let one go. This removes one that will not be shown again, with its child windows and
// the popups opened from it.
struct ImGuiWindow;

namespace quorvel {

// Deletes the window, the child windows inside it and the popups opened from it. Only for a window that was not shown in
// this frame nor in the one before (so no hover, scroll or draw data of this frame points at it);
// every pointer ImGui keeps to it is moved to its parent or cleared.
void forget_imgui_window(ImGuiWindow* window);

}  // namespace quorvel
