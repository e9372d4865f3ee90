#pragma once
// Panels stacked around a central area: each top, bottom or side panel takes its strip of the
// room that is left, and the central panel gets the rest.
#include <cstdint>
#include <optional>

#include <imgui.h>

namespace quorvel {

struct PanelFrame {
    float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    std::optional<uint32_t> fill;  // RGB; none: the style's window fill
    float stroke_width = 0;        // 0: no outline
    uint32_t stroke = 0xD0D7DE;
};

// The room not yet taken by a panel in this frame, in screen coordinates.
struct PanelLayout {
    ImVec2 min;
    ImVec2 max;
};

// The whole work area of the main viewport.
PanelLayout frame_layout();

// Opens the central panel's window over what is left; always paired with end_central_panel.
void begin_central_panel(const PanelLayout& room, const char* id, const PanelFrame& frame);
void end_central_panel();

inline ImU32 rgb32(uint32_t hex) {
    return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}
inline ImVec4 rgb4(uint32_t hex) { return ImGui::ColorConvertU32ToFloat4(rgb32(hex)); }

}  // namespace quorvel
