/*
 * Draws a full-width ImGui window along the top or bottom of the room and then shrinks the room by
 * the window's height, so panels stack in the order they are drawn. begin_edge_panel sets place,
 * size and style and opens the window; the caller adds its items; end_edge_panel adds the bottom
 * margin and separator and closes it. Both calls need the same edge and frame.
 */
#include "ui/edge_panel.h"

#include <algorithm>
#include <cfloat>

#include <imgui_internal.h>

namespace quorvel {

void begin_edge_panel(const PanelLayout& room, PanelEdge edge, const char* id, const PanelFrame& frame,
                      ImGuiWindowFlags extra, std::optional<float> content_height) {
    const float width = std::max(1.0f, room.max.x - room.min.x);
    // A bottom panel hangs from the room's lower edge by its own height of this frame.
    if (edge == PanelEdge::Top) {
        ImGui::SetNextWindowPos(room.min);
    } else {
        // The pivot (0, 1) puts the window's lower left corner on the given point.
        ImGui::SetNextWindowPos(ImVec2(room.min.x, room.max.y), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    }
    // Height 0 leaves that axis to auto-fitting; the constraints below fix the width and the least
    // height.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, kMinPanelHeight), ImVec2(width, FLT_MAX));
    if (content_height)
        ImGui::SetNextWindowContentSize(ImVec2(0.0f, frame.margin_top + *content_height + frame.margin_bottom));
    // No vertical padding here: the top margin is added after Begin and the bottom one in
    // end_edge_panel.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.margin_left, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.stroke_width);
    // Lowered because the style's own minimum size could otherwise keep the strip taller than
    // kMinPanelHeight.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, kMinPanelHeight));
    ImGui::PushStyleColor(ImGuiCol_Border, rgb32(frame.stroke));
    if (frame.fill) {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb32(*frame.fill));
        ImGui::PushStyleColor(ImGuiCol_MenuBarBg, rgb32(*frame.fill));
    }
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse | extra);
    // Begin has used these styles by now; popping them here keeps them off the panel's contents.
    // The counts must match the pushes above.
    if (frame.fill) ImGui::PopStyleColor(2);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    // Right margin: items that fill the width stop short of it.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x = std::min(window->WorkRect.Max.x, window->Pos.x + width - frame.margin_right);
    window->ContentRegionRect.Max.x = window->WorkRect.Max.x;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + frame.margin_top);
}

void end_edge_panel(PanelLayout& room, PanelEdge edge, const PanelFrame& frame) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The bottom margin counts into the auto-fitted height.
    ImGui::SetCursorScreenPos(ImVec2(window->DC.CursorStartPos.x, window->DC.CursorMaxPos.y + frame.margin_bottom));
    const ImRect rect = window->Rect();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The line runs along the window's very edge, which the content's clip rectangle may cut off.
    list->PushClipRectFullScreen();
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Separator);
    if (edge == PanelEdge::Top) {
        // Half a point inside the edge: for a bottom at 30 the line at 29.5 covers 29 to 30.
        list->AddLine(ImVec2(rect.Min.x, rect.Max.y - 0.5f), ImVec2(rect.Max.x, rect.Max.y - 0.5f), line);
    } else {
        list->AddLine(ImVec2(rect.Min.x, rect.Min.y + 0.5f), ImVec2(rect.Max.x, rect.Min.y + 0.5f), line);
    }
    list->PopClipRect();
    const float height = window->Size.y;
    ImGui::End();
    if (edge == PanelEdge::Top) {
        // A panel taller than the room leaves it empty, never inverted.
        room.min.y = std::min(room.max.y, room.min.y + height);
    } else {
        room.max.y = std::max(room.min.y, room.max.y - height);
    }
}

}  // namespace quorvel
