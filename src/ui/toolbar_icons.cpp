/*
 * Turns one toolbar button into an ImGui item, a background, a vector icon and, on a click, a
 * command at the end of the caller's list. The path runs from toolbar_button or
 * toolbar_toggle_button through icon_button, which has toggle_button reserve the square and paint
 * its background, then paint_toolbar_icon draws over it. Icon shapes go through an IconPen, which
 * scales fractions to pixels and converts colours for the enabled or disabled state. Draw order is
 * stacking order throughout, so moving a call can hide part of an icon. Selection and enablement
 * are passed in on each call and not stored here.
 */
#include "ui/toolbar_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include <imgui_internal.h>

#include "ui/widgets.h"

namespace quorvel {
namespace {

// Opaque, since icon_rgb sets alpha to 255. A disabled icon uses the same constants, and
// IconPen::color dims them when drawing.
constexpr IconColor kInk = icon_rgb(0x4A525C);
constexpr IconColor kBlue = icon_rgb(0x1F6FC6);
constexpr IconColor kAmber = icon_rgb(0xC89210);
constexpr IconColor kGold = icon_rgb(0xF2C12E);
constexpr IconColor kRed = icon_rgb(0xC83A2E);
constexpr IconColor kWhite = icon_rgb(0xFFFFFF);
constexpr IconColor kSaveLabel = icon_rgb(0xDDE6F2);
constexpr IconColor kPictureBack = icon_rgb(0xE4EFFA);
constexpr IconColor kMountain = icon_rgb(0x3CA83C);
constexpr IconColor kSmallMountain = icon_rgb(0x2A802A);
constexpr IconColor kBubble = icon_rgb(0xFFEEB8);

// These go to the draw list as they are, without passing through IconPen, so a disabled button's
// background is not dimmed.
constexpr ImU32 kSelectedFill = IM_COL32(0xE4, 0xEF, 0xFA, 0xFF);
constexpr ImU32 kSelectedStroke = IM_COL32(0x1B, 0x6E, 0xC2, 0xFF);
constexpr ImU32 kHoverFill = IM_COL32(0xE8, 0xF0, 0xFA, 0xFF);
constexpr ImU32 kHoverStroke = IM_COL32(0xD0, 0xD7, 0xDE, 0xFF);

// Coordinates in fractions of the icon square, and the colours of the button's state.
class IconPen {
public:
    // Keeps a reference to the list, so the pen must not outlive it; paint_toolbar_icon makes one
    // on the stack per icon.
    IconPen(ImDrawList& list, ImVec2 min, ImVec2 size, bool enabled)
        : list_(list), min_(min), size_(size), enabled_(enabled) {}

    // For a 26-pixel button the icon square is 18 wide and starts 4 in, so fraction 0.5 lands 4 +
    // 9 = 13 pixels from the button's edge. Fractions are not clamped.
    ImVec2 at(float fx, float fy) const { return ImVec2(min_.x + fx * size_.x, min_.y + fy * size_.y); }
    float width() const { return size_.x; }
    // Dimming comes first because it works on premultiplied channels; the conversion to ImGui's
    // straight alpha has to be the last step.
    ImU32 color(IconColor c) const { return icon_draw_color(enabled_ ? c : dim_icon_color(c)); }

    // Corners are fractions, but radius and stroke width are pixels and do not scale with the
    // icon. A null fill leaves what is already painted inside visible, and a zero stroke width
    // draws no outline.
    void rect(ImVec2 p, ImVec2 q, float radius, const IconColor* fill, float stroke_width = 0,
              IconColor stroke = {}) const {
        const ImVec2 a = at(p.x, p.y), b = at(q.x, q.y);
        if (fill) list_.AddRectFilled(a, b, color(*fill), radius);
        if (stroke_width > 0) list_.AddRect(a, b, color(stroke), radius, 0, stroke_width);
    }
    // The radius is a fraction of the width on both axes, so a circle stays round even if the area
    // is not square.
    void circle_filled(float fx, float fy, float r, IconColor fill) const {
        list_.AddCircleFilled(at(fx, fy), r * size_.x, color(fill), 24);
    }
    void circle_outline(float fx, float fy, float r, float stroke_width, IconColor stroke) const {
        list_.AddCircle(at(fx, fy), r * size_.x, color(stroke), 24, stroke_width);
    }
    void line(float x0, float y0, float x1, float y1, float w, IconColor c) const {
        list_.AddLine(at(x0, y0), at(x1, y1), color(c), w);
    }
    // The points must form a convex outline, as AddConvexPolyFilled does not handle concave
    // shapes.
    void polygon(std::initializer_list<ImVec2> points, IconColor fill) const {
        std::vector<ImVec2> p;
        for (ImVec2 f : points) p.push_back(at(f.x, f.y));
        list_.AddConvexPolyFilled(p.data(), static_cast<int>(p.size()), color(fill));
    }
    // The outline is painted after the fill so that its full width shows. ImDrawFlags_Closed joins
    // the last point to the first, so callers do not repeat the first one.
    void closed_path(std::initializer_list<ImVec2> points, IconColor fill, float stroke_width, IconColor stroke) const {
        std::vector<ImVec2> p;
        for (ImVec2 f : points) p.push_back(at(f.x, f.y));
        list_.AddConvexPolyFilled(p.data(), static_cast<int>(p.size()), color(fill));
        list_.AddPolyline(p.data(), static_cast<int>(p.size()), color(stroke), ImDrawFlags_Closed, stroke_width);
    }
    void polyline(const std::vector<ImVec2>& fractions, float w, IconColor c) const {
        std::vector<ImVec2> p;
        for (ImVec2 f : fractions) p.push_back(at(f.x, f.y));
        list_.AddPolyline(p.data(), static_cast<int>(p.size()), color(c), ImDrawFlags_None, w);
    }
    // One line of text centred on the point, laid out fresh each frame.
    void text(float fx, float fy, const char* s, float size_px, IconColor c) const {
        // Uses whichever font is current, at a size in pixels, so glyphs keep their size if the
        // icon area changes.
        ImFont* font = ImGui::GetFont();
        const ImVec2 extent = font->CalcTextSizeA(size_px, FLT_MAX, 0.0f, s);
        const ImVec2 centre = at(fx, fy);
        list_.AddText(font, size_px, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), color(c), s);
    }

private:
    ImDrawList& list_;
    ImVec2 min_;
    ImVec2 size_;
    bool enabled_;
};

// The undo arc; mirrored gives the redo one.
void paint_turn_arrow(const IconPen& pen, bool mirrored) {
    // Reflects x about the middle of the square: the arrowhead's left corner at 0.02 moves to
    // 0.98.
    auto fx = [&](float x) { return mirrored ? 1.0f - x : x; };
    constexpr float kPi = 3.14159265358979f;
    const float radius_fraction = 0.32f;  // of W, on both axes
    std::vector<ImVec2> arc;
    for (int i = 0; i <= 12; ++i) {
        // Thirteen points run from 180 degrees down to 180 - 16.5 * 12 = -18. The arc thus starts
        // at the left, at x = 0.5 - 0.32 = 0.18, passes over the top and ends slightly below its
        // centre on the right.
        const float theta = (180.0f - 16.5f * static_cast<float>(i)) * kPi / 180.0f;
        // The radius is a fraction of the width on both axes, so the y offset is scaled by W/H.
        const float dx = radius_fraction * std::cos(theta);
        // The difference of the two points is the icon's height in pixels; the floor of 1 prevents
        // division by zero. On a square icon the factor is 1.
        const float dy = radius_fraction * std::sin(theta) * pen.width() / std::max(1.0f, pen.at(0, 1).y - pen.at(0, 0).y);
        arc.push_back(ImVec2(fx(0.5f + dx), 0.58f - dy));
    }
    pen.polyline(arc, 1.8f, kBlue);
    // The head's base is centred on x = 0.19 at the arc's starting height of 0.58, so it continues
    // the arc's left end and points down.
    pen.polygon({ImVec2(fx(0.02f), 0.58f), ImVec2(fx(0.36f), 0.58f), ImVec2(fx(0.19f), 0.84f)}, kBlue);
}

// The first and third lines are full width; the range sets the second and fourth, which is what
// tells the alignments apart. Justify passes 0.05 to 0.95, making all four equal.
void paint_text_lines(const IconPen& pen, float short_from, float short_to) {
    pen.line(0.05f, 0.15f, 0.95f, 0.15f, 1.6f, kInk);
    pen.line(short_from, 0.38f, short_to, 0.38f, 1.6f, kInk);
    pen.line(0.05f, 0.62f, 0.95f, 0.62f, 1.6f, kInk);
    pen.line(short_from, 0.85f, short_to, 0.85f, 1.6f, kInk);
}

// The two middle lines start at 0.45, leaving room on the left for the triangle the caller adds
// between 0.05 and 0.3.
void paint_indent_lines(const IconPen& pen) {
    pen.line(0.05f, 0.12f, 0.95f, 0.12f, 1.6f, kInk);
    pen.line(0.05f, 0.88f, 0.95f, 0.88f, 1.6f, kInk);
    pen.line(0.45f, 0.37f, 0.95f, 0.37f, 1.6f, kInk);
    pen.line(0.45f, 0.63f, 0.95f, 0.63f, 1.6f, kInk);
}

}  // namespace

IconColor dim_icon_color(IconColor c) {
    // Scaling alpha with the colour keeps the result premultiplied. Red 74 of kInk gives 25.9,
    // stored as 26, and alpha 255 gives 89.25, stored as 89; icon_draw_color then gets 26 * 255 /
    // 89, about 74, so a disabled icon keeps its hue and turns translucent.
    auto dim = [](uint8_t v) { return static_cast<uint8_t>(std::floor(static_cast<float>(v) * 0.35f + 0.5f)); };
    return IconColor{dim(c.r), dim(c.g), dim(c.b), dim(c.a)};
}

ImU32 icon_draw_color(IconColor c) {
    // Fully transparent colours leave early, as the division below would be by zero.
    if (c.a == 0) return IM_COL32(0, 0, 0, 0);
    auto straight = [&](uint8_t v) {
        // A channel above its alpha would exceed 8 bits and spill into its neighbour in the packed
        // value: 200 with alpha 100 gives 510, held at 255.
        return static_cast<unsigned>(std::min(255.0f, std::round(static_cast<float>(v) * 255.0f / c.a)));
    };
    return IM_COL32(straight(c.r), straight(c.g), straight(c.b), c.a);
}

ButtonResponse toggle_button(const char* id, bool enabled, bool selected) {
    ButtonResponse r;
    // A disabled button still reports hovering (for its background and tooltip) but no click.
    ImGui::BeginDisabled(!enabled);
    // Reserves the square in the layout and handles the input but draws nothing, which leaves the
    // look to the code below.
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(kToolbarButtonSize, kToolbarButtonSize));
    ImGui::EndDisabled();
    r.clicked = enabled && pressed;
    // This and the two rectangle queries read ImGui's last item, so they must come before another
    // item is submitted.
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // Selection wins over hovering, so a selected button looks the same under the mouse. A button
    // that is neither gets no background.
    if (selected) {
        list.AddRectFilled(r.min, r.max, kSelectedFill, 3.0f);
        list.AddRect(r.min, r.max, kSelectedStroke, 3.0f, 0, 1.0f);
    } else if (r.hovered) {
        list.AddRectFilled(r.min, r.max, kHoverFill, 3.0f);
        list.AddRect(r.min, r.max, kHoverStroke, 3.0f, 0, 1.0f);
    }
    return r;
}

void paint_toolbar_icon(ImDrawList& list, ImVec2 area_min, ImVec2 area_max, ToolbarIcon icon, bool enabled) {
    // Takes 4 pixels off each side, so 26 x 26 leaves 18 x 18. The area must be larger than 8 both
    // ways for the size to stay positive.
    const ImVec2 min(area_min.x + 4.0f, area_min.y + 4.0f);
    const ImVec2 size(area_max.x - area_min.x - 8.0f, area_max.y - area_min.y - 8.0f);
    const IconPen pen(list, min, size, enabled);
    using V = ImVec2;
    // There is no default case: a value without its own case paints nothing, and a compiler that
    // checks enum switches can point out a newly added icon.
    switch (icon) {
        case ToolbarIcon::New:
            // The page has its top right corner cut off; the two lines after it meet at (0.54,
            // 0.33) and complete the folded corner.
            pen.closed_path({V(0.18f, 0.05f), V(0.54f, 0.05f), V(0.82f, 0.33f), V(0.82f, 0.95f), V(0.18f, 0.95f)}, kWhite,
                            1.4f, kInk);
            pen.line(0.54f, 0.05f, 0.54f, 0.33f, 1.4f, kInk);
            pen.line(0.54f, 0.33f, 0.82f, 0.33f, 1.4f, kInk);
            break;
        case ToolbarIcon::Open:
            pen.rect(V(0.05f, 0.22f), V(0.45f, 0.36f), 1.5f, &kAmber);
            pen.rect(V(0.05f, 0.32f), V(0.95f, 0.88f), 2.0f, &kAmber);
            // The slanted front goes last, over the darker back, which stays visible along the
            // top.
            pen.polygon({V(0.18f, 0.45f), V(1.0f, 0.45f), V(0.87f, 0.88f), V(0.05f, 0.88f)}, kGold);
            break;
        case ToolbarIcon::Save:
            // Each later rectangle covers part of the blue body, and the small blue one must
            // follow the white one to show as a slot in it.
            pen.rect(V(0.08f, 0.08f), V(0.92f, 0.92f), 2.0f, &kBlue);
            pen.rect(V(0.25f, 0.08f), V(0.75f, 0.38f), 0.5f, &kWhite);
            pen.rect(V(0.58f, 0.13f), V(0.68f, 0.33f), 0.5f, &kBlue);
            pen.rect(V(0.22f, 0.55f), V(0.78f, 0.92f), 1.0f, &kSaveLabel);
            break;
        case ToolbarIcon::Undo: paint_turn_arrow(pen, false); break;
        case ToolbarIcon::Redo: paint_turn_arrow(pen, true); break;
        case ToolbarIcon::Cut:
            pen.circle_outline(0.28f, 0.78f, 0.14f, 1.6f, kRed);
            pen.circle_outline(0.72f, 0.78f, 0.14f, 1.6f, kRed);
            // Each blade starts by one ring and leans to the opposite side, so the two cross at
            // about (0.5, 0.42).
            pen.line(0.36f, 0.66f, 0.72f, 0.05f, 1.4f, kInk);
            pen.line(0.64f, 0.66f, 0.28f, 0.05f, 1.4f, kInk);
            break;
        case ToolbarIcon::Copy:
            pen.rect(V(0.1f, 0.06f), V(0.64f, 0.7f), 1.0f, &kWhite, 1.4f, kInk);
            // The second sheet's white fill hides the corner of the first, which makes it look in
            // front.
            pen.rect(V(0.36f, 0.3f), V(0.9f, 0.94f), 1.0f, &kWhite, 1.4f, kInk);
            break;
        case ToolbarIcon::Paste:
            pen.rect(V(0.12f, 0.14f), V(0.78f, 0.95f), 2.0f, &kAmber);
            pen.rect(V(0.3f, 0.05f), V(0.6f, 0.22f), 1.0f, &kInk);
            pen.rect(V(0.42f, 0.4f), V(0.95f, 0.98f), 1.0f, &kWhite, 1.4f, kInk);
            break;
        case ToolbarIcon::Find:
            pen.circle_outline(0.42f, 0.42f, 0.28f, 1.8f, kInk);
            // The handle starts where the ring's diagonal edge lies: 0.42 + 0.28 * 0.707 is about
            // 0.62.
            pen.line(0.62f, 0.62f, 0.92f, 0.92f, 2.6f, kInk);
            break;
        case ToolbarIcon::AlignLeft: paint_text_lines(pen, 0.05f, 0.65f); break;
        case ToolbarIcon::AlignCenter: paint_text_lines(pen, 0.2f, 0.8f); break;
        case ToolbarIcon::AlignRight: paint_text_lines(pen, 0.35f, 0.95f); break;
        case ToolbarIcon::Justify: paint_text_lines(pen, 0.05f, 0.95f); break;
        case ToolbarIcon::Bullets:
            for (float y : {0.18f, 0.5f, 0.82f}) {
                pen.circle_filled(0.12f, y, 0.07f, kBlue);
                pen.line(0.34f, y, 0.95f, y, 1.6f, kInk);
            }
            break;
        case ToolbarIcon::Numbering: {
            static constexpr std::array<const char*, 3> kDigits{"1", "2", "3"};
            static constexpr std::array<float, 3> kRows{0.18f, 0.5f, 0.82f};
            for (size_t n = 0; n < 3; ++n) {
                pen.text(0.14f, kRows[n], kDigits[n], 7.5f, kBlue);
                pen.line(0.34f, kRows[n], 0.95f, kRows[n], 1.6f, kInk);
            }
            break;
        }
        case ToolbarIcon::DecreaseIndent:
            paint_indent_lines(pen);
            // The apex is on the left at 0.05; IncreaseIndent uses the same box with the apex on
            // the right at 0.3.
            pen.polygon({V(0.3f, 0.3f), V(0.05f, 0.5f), V(0.3f, 0.7f)}, kBlue);
            break;
        case ToolbarIcon::IncreaseIndent:
            paint_indent_lines(pen);
            pen.polygon({V(0.05f, 0.3f), V(0.3f, 0.5f), V(0.05f, 0.7f)}, kBlue);
            break;
        case ToolbarIcon::PageBreak: {
            pen.rect(V(0.18f, 0.0f), V(0.82f, 0.36f), 0.0f, &kWhite, 1.4f, kInk);
            pen.rect(V(0.18f, 0.64f), V(0.82f, 1.0f), 0.0f, &kWhite, 1.4f, kInk);
            // Start and end x of each dash, 0.1 long and 0.18 apart; the last is cut to 0.98 so
            // that it stays inside the square.
            static constexpr std::array<std::array<float, 2>, 6> kDashes{
                {{0.02f, 0.12f}, {0.2f, 0.3f}, {0.38f, 0.48f}, {0.56f, 0.66f}, {0.74f, 0.84f}, {0.92f, 0.98f}}};
            for (const auto& d : kDashes) pen.line(d[0], 0.5f, d[1], 0.5f, 1.4f, kBlue);
            break;
        }
        case ToolbarIcon::ClearFormatting:
            pen.text(0.38f, 0.42f, "A", 13.0f, kInk);
            pen.line(0.55f, 0.62f, 0.95f, 0.98f, 1.8f, kRed);
            pen.line(0.95f, 0.62f, 0.55f, 0.98f, 1.8f, kRed);
            break;
        case ToolbarIcon::InsertTable:
            pen.rect(V(0.05f, 0.12f), V(0.95f, 0.34f), 1.0f, &kBlue);
            // The frame has no fill, otherwise it would cover the blue header band painted just
            // before. The line at 0.34 follows the band's lower edge.
            pen.rect(V(0.05f, 0.12f), V(0.95f, 0.88f), 1.0f, nullptr, 1.3f, kInk);
            pen.line(0.05f, 0.34f, 0.95f, 0.34f, 1.0f, kInk);
            pen.line(0.05f, 0.61f, 0.95f, 0.61f, 1.0f, kInk);
            pen.line(0.35f, 0.12f, 0.35f, 0.88f, 1.0f, kInk);
            pen.line(0.65f, 0.12f, 0.65f, 0.88f, 1.0f, kInk);
            break;
        case ToolbarIcon::InsertPicture:
            pen.rect(V(0.04f, 0.12f), V(0.96f, 0.88f), 1.5f, &kPictureBack, 1.3f, kInk);
            pen.circle_filled(0.7f, 0.34f, 0.08f, kGold);
            pen.polygon({V(0.1f, 0.82f), V(0.38f, 0.45f), V(0.62f, 0.82f)}, kMountain);
            // Painted second because the two mountains overlap between x = 0.45 and 0.62, and the
            // smaller one stands in front.
            pen.polygon({V(0.45f, 0.82f), V(0.68f, 0.56f), V(0.9f, 0.82f)}, kSmallMountain);
            break;
        case ToolbarIcon::NewComment:
            pen.rect(V(0.05f, 0.1f), V(0.95f, 0.7f), 2.5f, &kBubble, 1.3f, kAmber);
            // The tail starts at 0.68, just inside the bubble's bottom edge at 0.7, and shares the
            // outline's colour, so no gap shows between them.
            pen.polygon({V(0.25f, 0.68f), V(0.45f, 0.68f), V(0.22f, 0.92f)}, kAmber);
            pen.line(0.2f, 0.3f, 0.8f, 0.3f, 1.6f, kInk);
            pen.line(0.2f, 0.5f, 0.65f, 0.5f, 1.6f, kInk);
            break;
    }
}

ButtonResponse icon_button(ToolbarIcon icon, const char* tooltip, bool enabled, bool selected) {
    // The icon's number tells apart buttons that share the label below. Two buttons with the same
    // icon in one id scope would still collide.
    ImGui::PushID(static_cast<int>(icon));
    const ButtonResponse r = toggle_button("##ikon", enabled, selected);
    // Must follow toggle_button, whose background would otherwise cover the icon. Painting adds no
    // ImGui item, so the button is still the last item when the tooltip call runs.
    paint_toolbar_icon(*ImGui::GetWindowDrawList(), r.min, r.max, icon, enabled);
    hover_tooltip(tooltip);
    ImGui::PopID();
    return r;
}

void toolbar_button(std::vector<Command>& commands, ToolbarIcon icon, const char* tooltip, bool enabled,
                    Command command) {
    // The command is this function's own copy, so it can be moved into the list; without a click
    // it is simply dropped.
    if (icon_button(icon, tooltip, enabled, false).clicked) commands.push_back(std::move(command));
}

void toolbar_toggle_button(std::vector<Command>& commands, ToolbarIcon icon, const char* tooltip, bool selected,
                           Command command) {
    // The selected look is not flipped here: it changes when the caller passes a different value
    // on a later call.
    if (icon_button(icon, tooltip, true, selected).clicked) commands.push_back(std::move(command));
}

}  // namespace quorvel
