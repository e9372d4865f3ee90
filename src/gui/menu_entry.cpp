/*
 * Places a selectable with a hidden label for hover and clicks, then paints both texts over it
 * through the draw list, so ImGui never reads ID marks in them.
 */
#include "gui/menu_entry.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel {

bool menu_entry(std::string_view label, std::string_view shortcut, bool enabled) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* label_end = label.data() + label.size();
    const ImVec2 label_size = ImGui::CalcTextSize(label.data(), label_end, false);
    const float shortcut_width =
        shortcut.empty() ? 0.0f : ImGui::CalcTextSize(shortcut.data(), shortcut.data() + shortcut.size(), false).x;
    const float gap = shortcut.empty() ? 0.0f : style.ItemSpacing.x * 4.0f;
    const float height = std::max(label_size.y, ImGui::GetTextLineHeight());
    const ImVec2 pos = ImGui::GetCursorScreenPos();

    ImGui::BeginDisabled(!enabled);
    const auto flags = static_cast<ImGuiSelectableFlags>(ImGuiSelectableFlags_SpanAvailWidth |
                                                         ImGuiSelectableFlags_SelectOnRelease |
                                                         ImGuiSelectableFlags_DontClosePopups);
    // The requested width lets an auto-sized popup grow to hold both texts. The ID is constant, so
    // entries in one window need different IDs pushed by the caller.
    const bool clicked = ImGui::Selectable("##entry", false, flags, ImVec2(label_size.x + gap + shortcut_width, height));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddText(pos, ImGui::GetColorU32(ImGuiCol_Text), label.data(), label_end);
    if (!shortcut.empty()) {
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // With pos.x 0, label 100, gap 32, shortcut 50 and right 300, x is max(132, 250) = 250.
        const float x = std::max(pos.x + label_size.x + gap, right - shortcut_width);
        list->AddText(ImVec2(x, pos.y), ImGui::GetColorU32(ImGuiCol_TextDisabled), shortcut.data(),
                      shortcut.data() + shortcut.size());
    }
    // Closed only after both texts, so a disabled entry's colours are dimmed too.
    ImGui::EndDisabled();
    return clicked && enabled;
}

}  // namespace quorvel
