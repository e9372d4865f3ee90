/*
 * Paints the colour controls by hand over invisible buttons, which supply the clicks, the hover
 * state and the rectangle to draw in. The arrow's ButtonResponse is then passed to palette_popup,
 * which uses its click to toggle the palette and its rectangle to place it. A choice goes through
 * the callback, which appends a command to the caller's list. The swatch changes nothing itself:
 * it reports its click in the response.
 */
#include "ui/color_buttons.h"

#include <fmt/format.h>

#include "ui/panels.h"
#include "ui/popup_memory.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr ImU32 kInk = IM_COL32(0x4A, 0x52, 0x5C, 0xFF);
constexpr ImU32 kHoverFill = IM_COL32(0xE8, 0xF0, 0xFA, 0xFF);
constexpr ImU32 kFrameStroke = IM_COL32(0xD0, 0xD7, 0xDE, 0xFF);
constexpr ImU32 kPenBody = IM_COL32(0xE8, 0xE8, 0xE8, 0xFF);

// Splits 0xRRGGBB by shifting and keeping the low 8 bits: 0xFFC000 becomes 255, 192, 0.
constexpr Rgb hex(uint32_t v) {
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
ImU32 opaque(Rgb c) { return IM_COL32(c.r, c.g, c.b, 0xFF); }

// Places the item and reads its state at once, because ImGui's item queries refer to the last item
// submitted.
ButtonResponse sensing_area(const char* id, ImVec2 size) {
    ButtonResponse r;
    r.clicked = ImGui::InvisibleButton(id, size);
    r.hovered = ImGui::IsItemHovered();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    return r;
}

// The right and bottom edges lie outside: from 10 to 22, 10 is in and 22 is not.
bool contains(ImVec2 min, ImVec2 max, ImVec2 p) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

}  // namespace

// The order is the order on screen, five to a row, so 0x00B050 begins the second row. The extern
// declarations in the header give these const arrays external linkage.
const std::array<Rgb, 15> TEXT_PALETTE{hex(0xC00000), hex(0xFF0000), hex(0xFFC000), hex(0xFFFF00), hex(0x92D050),
                                       hex(0x00B050), hex(0x00B0F0), hex(0x0070C0), hex(0x002060), hex(0x7030A0),
                                       hex(0x000000), hex(0x404040), hex(0x7F7F7F), hex(0x2F5496), hex(0x1F3864)};
const std::array<Rgb, 15> HIGHLIGHT_PALETTE{hex(0xFFFF00), hex(0x00FF00), hex(0x00FFFF), hex(0xFF00FF), hex(0x0000FF),
                                            hex(0xFF0000), hex(0x000080), hex(0x008080), hex(0x008000), hex(0x800080),
                                            hex(0x800000), hex(0x808000), hex(0x808080), hex(0xC0C0C0), hex(0x000000)};

// Two digits per channel with leading zeros: 0, 176, 80 gives "#00B050".
std::string color_tooltip(Rgb color) { return fmt::format("#{:02X}{:02X}{:02X}", color.r, color.g, color.b); }

ButtonResponse color_swatch_button(SwatchKind kind, std::optional<Rgb> color, const char* tooltip) {
    const ButtonResponse r = sensing_area(kind == SwatchKind::TextColor ? "##warna-teks" : "##warna-stabilo",
                                          ImVec2(kToolbarButtonSize, kToolbarButtonSize));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // Icon coordinates count from the button's top left corner, so the shapes move with it.
    auto at = [&](float x, float y) { return ImVec2(r.min.x + x, r.min.y + y); };
    // The hover fill comes first because later shapes are painted over earlier ones.
    if (r.hovered) {
        list.AddRectFilled(r.min, r.max, kHoverFill, 3.0f);
        list.AddRect(r.min, r.max, kFrameStroke, 3.0f, 0, 1.0f);
    }
    if (kind == SwatchKind::TextColor) {
        ImFont* font = ImGui::GetFont();
        const ImVec2 extent = font->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, "A");
        list.AddText(font, 14.0f, ImVec2(r.min.x + (kToolbarButtonSize - extent.x) * 0.5f, r.min.y + 2.0f), kInk, "A");
    } else {
        // ImGui's convex fill expects the points in clockwise order for its smoothed edges; keep
        // that order when changing the shape.
        const ImVec2 tip[3] = {at(7, 15), at(12, 10), at(9, 17)};
        list.AddConvexPolyFilled(tip, 3, kInk);
        const ImVec2 body[4] = {at(11, 9), at(18, 4), at(22, 8), at(15, 13)};
        list.AddConvexPolyFilled(body, 4, kPenBody);
        list.AddPolyline(body, 4, kInk, ImDrawFlags_Closed, 1.0f);
    }
    if (color) {
        list.AddRectFilled(at(4, 18.5f), at(22, 22), opaque(*color));
    } else {
        list.AddRect(at(4, 18.5f), at(22, 22), kFrameStroke, 0.0f, 0, 1.0f);
    }
    // Draw list calls submit no items, so the invisible button is still the last item here.
    hover_tooltip(tooltip);
    return r;
}

ButtonResponse color_dropdown_button(const char* id, const char* tooltip) {
    const ButtonResponse r = sensing_area(id, ImVec2(12.0f, kToolbarButtonSize));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    if (r.hovered) {
        list.AddRectFilled(r.min, r.max, kHoverFill, 2.0f);
        list.AddRect(r.min, r.max, kFrameStroke, 2.0f, 0, 1.0f);
    }
    const float cx = (r.min.x + r.max.x) * 0.5f, cy = (r.min.y + r.max.y) * 0.5f;
    list.AddTriangleFilled(ImVec2(cx - 3.5f, cy - 1.5f), ImVec2(cx + 3.5f, cy - 1.5f), ImVec2(cx, cy + 2.5f), kInk);
    hover_tooltip(tooltip);
    return r;
}

// Has the PaletteCallback signature, so it can be handed to palette_popup as it is. An empty
// colour stays empty in the command.
void push_text_color_command(std::vector<Command>& commands, std::optional<Rgb> color) {
    commands.push_back(cmd::SetTextColor{color});
}

void push_highlight_command(std::vector<Command>& commands, std::optional<Rgb> color) {
    commands.push_back(cmd::SetHighlight{color});
}

void palette_popup(const ButtonResponse& arrow, const char* popup_id, std::span<const Rgb> colors,
                   const char* none_label, std::vector<Command>& commands, PaletteCallback callback) {
    // The id is taken before the popup begins and before PushID, as both change what GetID
    // returns; toggling, drawing and closing must agree on it.
    const ImGuiID id = ImGui::GetID(popup_id);
    if (arrow.clicked) toggle_popup_id(id);
    // A narrow arrow falls back to 120: 12 wide with padding 8 gives -4.
    const float min_width = std::max(arrow.max.x - arrow.min.x - ImGui::GetStyle().WindowPadding.x * 2.0f, 120.0f);
    if (!begin_anchored_popup(id, ImVec2(arrow.min.x, arrow.max.y), min_width)) return;

    ImGui::PushID(popup_id);
    if (ImGui::Button(none_label)) callback(commands, std::nullopt);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    for (size_t i = 0; i < colors.size(); ++i) {
        // Colours 0, 5 and 10 start a new row; the others continue the current one.
        if (i % 5 != 0) ImGui::SameLine();
        // All the samples share one id string, so the index tells them apart.
        ImGui::PushID(static_cast<int>(i));
        const ButtonResponse s = sensing_area("##contoh", ImVec2(20.0f, 20.0f));
        list.AddRectFilled(s.min, s.max, opaque(colors[i]), 2.0f);
        if (s.hovered) {
            list.AddRect(s.min, s.max, rgb32(kAccent), 2.0f, 0, 2.0f);
        } else {
            list.AddRect(s.min, s.max, kFrameStroke, 2.0f, 0, 1.0f);
        }
        hover_tooltip(color_tooltip(colors[i]));
        if (s.clicked) callback(commands, colors[i]);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    end_anchored_popup();

    ImVec2 at;
    // A click on the arrow is left out because the toggle above handles it; closing here too would
    // work against it. A click on a colour closes the palette after its callback has run. The
    // point is read only once click_released has returned true.
    if (escape_pressed() || (click_released(&at) && !contains(arrow.min, arrow.max, at))) close_popup_id(id);
}

}  // namespace quorvel
