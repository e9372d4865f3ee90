#pragma once
// Top and bottom panels: a full-width strip taken from the room the earlier panels left, as tall
// as its content (at least 20 points), with a separator line along its inner edge.
#include <optional>

#include <imgui.h>

#include "ui/panels.h"

namespace quorvel {

enum class PanelEdge { Top, Bottom };

inline constexpr float kMinPanelHeight = 20.0f;

// Opens the panel's window; always paired with end_edge_panel. `extra` adds window flags (the
// menu bar's panel needs ImGuiWindowFlags_MenuBar). A panel that knows its contents' height
// (margins not counted) before drawing them gives it, and takes that height in this frame;
// otherwise it is as tall as its contents were in the last frame.
void begin_edge_panel(const PanelLayout& room, PanelEdge edge, const char* id, const PanelFrame& frame,
                      ImGuiWindowFlags extra = 0, std::optional<float> content_height = std::nullopt);
// Closes the window and takes its height off `room`.
void end_edge_panel(PanelLayout& room, PanelEdge edge, const PanelFrame& frame);

}  // namespace quorvel
