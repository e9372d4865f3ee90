#include "ui/side_panel.h"

#include <algorithm>

#include <imgui_internal.h>

namespace quorvel {
namespace {

constexpr float kGripWidth = 6.0f;

ImGuiID width_key() { return ImHashStr("quorvel-side-panel-width"); }


float widest(const SidePanelWidth& width, float room_width) {
    return std::max(width.minimum, room_width - width.room_kept);
}

}  // namespace

float side_panel_width(const char* id, const SidePanelWidth& width, float room_width) {
    const ImGuiWindow* window = ImGui::FindWindowByName(id);
    const float stored = window ? window->StateStorage.GetFloat(width_key(), width.initial) : width.initial;
    return std::clamp(stored, width.minimum, widest(width, room_width));
}

void begin_side_panel(const PanelLayout& room, const char* id, const PanelFrame& frame, const SidePanelWidth& width) {
    const float room_width = room.max.x - room.min.x;
    const float w = side_panel_width(id, width, room_width);
    const float height = std::max(1.0f, room.max.y - room.min.y);
    ImGui::SetNextWindowPos(ImVec2(room.max.x - w, room.min.y));
    ImGui::SetNextWindowSize(ImVec2(w, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.margin_left, frame.margin_top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.stroke_width);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, rgb32(frame.stroke));
    if (frame.fill) ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb32(*frame.fill));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoScrollWithMouse);
    if (frame.fill) ImGui::PopStyleColor();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Right and bottom margins: items that fill the room stop short of them.
    window->WorkRect.Max.x = std::min(window->WorkRect.Max.x, window->Pos.x + w - frame.margin_right);
    window->WorkRect.Max.y = std::min(window->WorkRect.Max.y, window->Pos.y + height - frame.margin_bottom);
    window->ContentRegionRect.Max = window->WorkRect.Max;

    // The inner edge is the grip; it lies within the window's padding, outside the content clip.
    const ImRect grip(window->Pos, ImVec2(window->Pos.x + kGripWidth, window->Pos.y + height));
    const ImGuiID grip_id = window->GetID("##panel-edge");
    ImGui::PushClipRect(window->Rect().Min, window->Rect().Max, false);
    ImGui::ItemAdd(grip, grip_id, nullptr, ImGuiItemFlags_NoNav);
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(grip, grip_id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    if (hovered || held) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        window->DrawList->AddLine(ImVec2(window->Pos.x + 0.5f, window->Pos.y),
                                  ImVec2(window->Pos.x + 0.5f, window->Pos.y + height),
                                  ImGui::GetColorU32(held ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered), 2.0f);
    }
    ImGui::PopClipRect();
    if (held) {
        // Keep the point of the edge that was grabbed under the pointer.
        const float edge_x = ImGui::GetIO().MousePos.x - GImGui->ActiveIdClickOffset.x;
        window->StateStorage.SetFloat(width_key(),
                                      std::clamp(room.max.x - edge_x, width.minimum, widest(width, room_width)));
    }
}

void end_side_panel(PanelLayout& room) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A panel wider than the room leaves a width of zero, not a negative one.
    room.max.x = std::max(room.min.x, window->Pos.x);
    ImGui::End();
}

}  // namespace quorvel
