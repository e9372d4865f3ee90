/*
 * Fills the toolbar's drop-down lists and supplies the texts shown beside them. The popup
 * functions draw one selectable entry per choice, mark the one equal to the caller's current
 * value, and on a click append a command to the caller's vector; the document itself is not
 * touched here. Style and font entries are drawn in two steps, an unlabelled selectable that takes
 * the click and a label painted over it, because their labels need a size or face that differs
 * from the window's font.
 */
#include "ui/toolbar_lists.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/date_number_text.h"
#include "app/ui_fonts.h"
#include "core/ascii.h"
#include "core/language.h"
#include "fonts/lookup_font.h"
#include "gui/painter.h"
#include "gui/shaping.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

// A selectable entry as wide as the list whose label, painted by the caller, takes `extent`: the
// list grows to the widest label.
bool list_entry(const char* id, bool selected, ImVec2 extent) {
    return ImGui::Selectable(id, selected, ImGuiSelectableFlags_SpanAvailWidth, extent);
}

// A selectable row whose label is painted at a size of its own.
bool sized_selectable(const char* id, const char* text, float size_px, ImU32 color, bool selected) {
    ImFont* font = ui_font(size_px);
    // Without a font from ui_font the window's own font stands in. The label still comes out at
    // size_px, since both measuring and painting take the size explicitly.
    if (font == nullptr) font = ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(size_px, FLT_MAX, 0.0f, text);
    const bool clicked = list_entry(id, selected, extent);
    // Painted after the selectable so that the label lies above its highlight. GetItemRectMin
    // refers to the last item, so nothing may be submitted between the two.
    ImGui::GetWindowDrawList()->AddText(font, size_px, ImGui::GetItemRectMin(), color, text);
    return clicked;
}

}  // namespace

const char* style_label(StyleKind kind) {
    switch (kind) {
        case StyleKind::Title: return tr("Title", "Judul dokumen");
        case StyleKind::Heading1: return tr("Heading 1", "Judul 1");
        case StyleKind::Heading2: return tr("Heading 2", "Judul 2");
        case StyleKind::Heading3: return tr("Heading 3", "Judul 3");
        default: return "Normal";
    }
}

float style_preview_size(StyleKind kind) {
    float points = 11.0f;
    switch (kind) {
        case StyleKind::Title: points = 28.0f; break;
        case StyleKind::Heading1: points = 16.0f; break;
        case StyleKind::Heading2: points = 13.0f; break;
        case StyleKind::Heading3: points = 12.0f; break;
        default: break;
    }
    // Title gives 28 × 0.9 = 25.2 and is cut to 20; Heading 1 gives 14.4 and stays; Heading 3
    // gives 10.8 and is raised to 11, the same as Normal.
    return std::clamp(points * 0.9f, 11.0f, 20.0f);
}

// Title is left out on purpose of the colour choice: it is set apart in the list by its size
// alone.
bool style_is_strong(StyleKind kind) {
    return kind == StyleKind::Heading1 || kind == StyleKind::Heading2 || kind == StyleKind::Heading3;
}

std::string line_spacing_label(uint16_t value) {
    for (const LineSpacingPreset& p : kLineSpacingPresets)
        if (p.value == value) return p.label;
    // A value without a preset is shown as a multiple of 240, so 300 reads "1.25".
    return fmt::format("{:.2f}", static_cast<double>(value) / 240.0);
}

bool font_names_match(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

// Compares with font_names_match, so the case of ASCII letters does not matter; an empty list
// gives false.
bool is_loaded_font(std::string_view name, std::span<const LoadedFontFamily> families) {
    return std::any_of(families.begin(), families.end(),
                       [&](const LoadedFontFamily& f) { return font_names_match(f.name, name); });
}

std::string font_list_tooltip(std::string_view name, std::span<const LoadedFontFamily> families) {
    if (is_loaded_font(name, families)) return tr("Font", "Jenis huruf");
    // The pattern is chosen by language at run time, so it needs fmt::runtime, and a wrong
    // placeholder would show up only when the text is formatted.
    return fmt::format(fmt::runtime(tr("Font — {} is not on this computer; shown in a similar one",
                                       "Jenis huruf — {} tidak ada di komputer ini; ditampilkan dengan yang mirip")),
                       name);
}

void style_list_popup(StyleKind current, std::vector<Command>& commands) {
    const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
    // The numbers 0 to 4 are cast straight to StyleKind, so the entries follow the enum's numeric
    // order. The pushed number keeps the entries apart, as they share the id "##stil".
    for (uint8_t k = 0; k <= 4; ++k) {
        const auto kind = static_cast<StyleKind>(k);
        ImGui::PushID(k);
        if (sized_selectable("##stil", style_label(kind), style_preview_size(kind),
                             style_is_strong(kind) ? rgb32(kStrongText) : normal, kind == current))
            commands.push_back(cmd::SetParagraphStyle{kind});
        ImGui::PopID();
    }
}

void font_list_popup(const std::string& current, std::vector<Command>& commands, const ListPainting& painting,
                     std::span<const LoadedFontFamily> families) {
    const ImU32 text_color = ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    // Turns colour parts from 0..1 into bytes; adding 0.5 before the cast rounds to nearest, so
    // 0.5 becomes 128 and not 127.
    const Color32 galley_color = rgba(static_cast<uint8_t>(c.x * 255.0f + 0.5f), static_cast<uint8_t>(c.y * 255.0f + 0.5f),
                                      static_cast<uint8_t>(c.z * 255.0f + 0.5f));
    for (size_t i = 0; i < families.size(); ++i) {
        const std::string name(families[i].name);
        // The index, not the name, tells entries apart, so two families of the same name still get
        // separate ids.
        ImGui::PushID(static_cast<int>(i));
        const bool selected = font_names_match(name, current);
        bool clicked = false;
        // Shaped text needs both the atlas and the textures; if either is null, the names are
        // drawn in the window's font below.
        if (painting.atlas != nullptr && painting.textures != nullptr) {
            // Every name in its own face.
            ShapeRequest request;
            request.text = name;
            TextStyle style;
            style.family = lookup_font_in(families, name, false, false).family;
            style.size_px = 14.0f;
            style.color = galley_color;
            request.sections.push_back(TextSection{0, name.size(), style});
            const GalleyRef galley = shape(request);
            clicked = list_entry("##huruf", selected, ImVec2(galley->width(), galley->height()));
            Painter painter(*ImGui::GetWindowDrawList(), *painting.atlas, *painting.textures);
            const ImVec2 at = ImGui::GetItemRectMin();
            // Taking off min_x puts the left edge of the shaped text at the entry's left edge,
            // wherever the shaping placed it.
            painter.text(*galley, ImVec2(at.x - galley->min_x, at.y), galley_color);
        } else {
            ImFont* font = ImGui::GetFont();
            const ImVec2 extent = font->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, name.c_str());
            clicked = list_entry("##huruf", selected, extent);
            ImGui::GetWindowDrawList()->AddText(font, 14.0f, ImGui::GetItemRectMin(), text_color, name.c_str());
        }
        if (clicked) commands.push_back(cmd::SetFont{name});
        ImGui::PopID();
    }
}

void font_size_popup(float current, std::vector<Command>& commands) {
    for (size_t i = 0; i < kFontSizes.size(); ++i) {
        const float size = kFontSizes[i];
        ImGui::PushID(static_cast<int>(i));
        const std::string label = format_number(size);
        // Sizes are floats, so they are compared with a tolerance. It is far below the smallest
        // step in kFontSizes, 0.5, so at most one entry is marked.
        if (ImGui::Selectable(label.c_str(), std::fabs(size - current) < 0.01f)) commands.push_back(cmd::SetFontSize{size});
        ImGui::PopID();
    }
}

void line_spacing_popup(uint16_t current, std::vector<Command>& commands) {
    // The labels serve as ids here, which works because the presets' labels differ. A current
    // value outside the presets leaves the list without a mark.
    for (const LineSpacingPreset& p : kLineSpacingPresets) {
        if (ImGui::Selectable(p.label, p.value == current)) commands.push_back(cmd::SetLineSpacing{p.value});
    }
}

}  // namespace quorvel
