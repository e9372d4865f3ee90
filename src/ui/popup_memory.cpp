/*
 * Keeps the id of the open toolbar popup as a single integer in ImGui's window storage, so opening
 * another overwrites it and 0 means none. The toggle and close functions change that integer,
 * begin_anchored_popup draws a window when its id matches, and end_anchored_popup reports the
 * rectangle, which a caller can compare with the position from click_released.
 * escape_closes_popups clears the integer together with ImGui's own popup stack.
 */
#include "ui/popup_memory.h"

#include <imgui_internal.h>

namespace quorvel {
namespace {

// ImGui's own fallback window lives as long as its context; its storage holds the memory.
ImGuiStorage* memory() {
    // Null when that window does not exist; reads then give 0 and writes are dropped.
    ImGuiWindow* window = ImGui::FindWindowByName("Debug##Default");
    return window != nullptr ? &window->StateStorage : nullptr;
}

const ImGuiID kOpenKey = ImHashStr("quorvel-open-popup");

}  // namespace

ImGuiID open_popup_id() {
    ImGuiStorage* s = memory();
    return s != nullptr ? static_cast<ImGuiID>(s->GetInt(kOpenKey, 0)) : 0;
}

bool is_popup_open_id(ImGuiID id) { return id != 0 && open_popup_id() == id; }

void toggle_popup_id(ImGuiID id) {
    ImGuiStorage* s = memory();
    if (s == nullptr) return;
    s->SetInt(kOpenKey, is_popup_open_id(id) ? 0 : static_cast<int>(id));
}

void close_popup_id(ImGuiID id) {
    ImGuiStorage* s = memory();
    if (s != nullptr && is_popup_open_id(id)) s->SetInt(kOpenKey, 0);
}

bool begin_anchored_popup(ImGuiID id, ImVec2 corner, float min_width) {
    if (!is_popup_open_id(id)) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    char name[40];
    // The id keeps the window name distinct per popup: 0x1A gives ##quorvel-popup-0000001A, 24
    // characters in the 40-byte buffer.
    ImFormatString(name, sizeof name, "##quorvel-popup-%08X", id);
    ImGui::SetNextWindowPos(corner, ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(min_width + style.WindowPadding.x * 2.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    // Framed as ImGui frames its popups.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    // Repeated on each call, since this window takes no focus on appearing and a focused window
    // could otherwise cover it.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    return true;
}

void end_anchored_popup(ImVec2* min, ImVec2* max) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    if (min) *min = pos;
    if (max) *max = ImVec2(pos.x + size.x, pos.y + size.y);
    ImGui::End();
}

bool escape_pressed() {
    const int key = ImGui::GetKeyIndex(ImGuiKey_Escape);
    return key >= 0 && ImGui::IsKeyPressed(key, false);
}

void escape_closes_popups(FrameInput& input) {
    const bool imgui_popups = GImGui->OpenPopupStack.Size > 0;
    // With no popup open the input is left alone, so Escape reaches the page editor.
    if (!imgui_popups && open_popup_id() == 0) return;
    const size_t taken = consume_key_presses(input, [](const InputEvent& e) { return e.key == SDLK_ESCAPE; });
    if (taken == 0) return;
    // Does nothing when just an ImGui popup was open, as id 0 never matches.
    close_popup_id(open_popup_id());
    if (imgui_popups) ImGui::ClosePopupToLevel(0, true);
}

bool click_released(ImVec2* at) {
    const ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < 3; ++b) {
        if (io.MouseReleased[b]) {
            if (at) *at = io.MousePos;
            return true;
        }
    }
    return false;
}

}  // namespace quorvel
