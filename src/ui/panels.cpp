/*
 * Computes the screen rectangle the panels share and opens one undecorated, fixed window over
 * whatever part of it the caller passes in. frame_layout supplies the starting rectangle;
 * begin_central_panel and end_central_panel then bracket the drawing of the content.
 */
#include "ui/panels.h"

#include <algorithm>

namespace quorvel {

PanelLayout frame_layout() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return PanelLayout{viewport->WorkPos,
                       ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y)};
}

void begin_central_panel(const PanelLayout& room, const char* id, const PanelFrame& frame) {
    ImGui::SetNextWindowPos(room.min);
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, room.max.x - room.min.x), std::max(0.0f, room.max.y - room.min.y)));
    // Padding is zeroed so that the frame's margins alone place the content. The pushes are popped
    // right after Begin, which has read them by then, so widgets inside keep the normal style.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.stroke_width);
    ImGui::PushStyleColor(ImGuiCol_Border, rgb32(frame.stroke));
    if (frame.fill) ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb32(*frame.fill));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    if (frame.fill) ImGui::PopStyleColor();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    const ImVec2 pos = ImGui::GetWindowPos();
    ImGui::SetCursorScreenPos(ImVec2(pos.x + frame.margin_left, pos.y + frame.margin_top));
}

void end_central_panel() { ImGui::End(); }

}  // namespace quorvel
