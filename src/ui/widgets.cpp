#include "ui/widgets.h"

#include <algorithm>
#include <vector>

#include <imgui_internal.h>

#include "app/ui_fonts.h"
#include "core/utf8.h"
#include "ui/panels.h"

namespace quorvel {

FontScope::FontScope(float size) {
    ImFont* font = ui_font(size);
    if (font == nullptr || size <= 0.0f || font->FontSize <= 0.0f) return;
    // Only a few sizes are baked; ImGui takes the scale when the font is pushed.
    font_ = font;
    saved_scale_ = font->Scale;
    font->Scale = size / font->FontSize;
    ImGui::PushFont(font);
}

FontScope::~FontScope() {
    if (font_ == nullptr) return;
    // Back to the outer scale first: popping recomputes the size of the font below.
    font_->Scale = saved_scale_;
    ImGui::PopFont();
}

void text_colored(uint32_t rgb, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(rgb));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void text_sized(float size, uint32_t rgb, std::string_view text) {
    FontScope font(size);
    text_colored(rgb, text);
}

std::string fit_text(std::string_view text, float max_width) {
    auto width = [](std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x; };
    if (width(text) <= max_width) return std::string(text);
    static constexpr std::string_view kEllipsis = "\u2026";
    const float room = max_width - width(kEllipsis);
    if (room < 0.0f) return {};
    // Cuts only between code points; a malformed byte counts as one.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size();) {
        cuts.push_back(i);
        char32_t cp = 0;
        const size_t n = decode_utf8_at(text, i, cp);
        i += n == 0 ? 1 : n;
    }
    // The longest prefix that fits, found by halving: a longer prefix is never narrower.
    size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] fits, cuts[hi + 1] (or the whole text) does not
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (width(text.substr(0, cuts[mid])) <= room) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    std::string out(text.substr(0, cuts[lo]));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += kEllipsis;
    return out;
}

void hover_tooltip(std::string_view text) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

bool link_text(const char* id, std::string_view text) {
    ImGui::PushID(id);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("link", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddText(pos, rgb32(kAccent), begin, end);
    if (ImGui::IsItemHovered()) {
        list->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), rgb32(kAccent));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    ImGui::PopID();
    return clicked;
}

bool keyboard_in_window(const char* window_name) {
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    return window != nullptr && g.ActiveId != 0 && g.ActiveIdWindow != nullptr && g.ActiveIdWindow->RootWindow == window;
}

void draw_keyboard_focus() {
    constexpr float kGap = 2.0f;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - kGap, min.y - kGap), ImVec2(max.x + kGap, max.y + kGap),
                                        ImGui::GetColorU32(ImGuiCol_NavHighlight),
                                        ImGui::GetStyle().FrameRounding + kGap, 0, 2.0f);
}

}  // namespace quorvel
