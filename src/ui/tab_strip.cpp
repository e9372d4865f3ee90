#include "ui/tab_strip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/file_paths.h"
#include "core/language.h"
#include "ui/edge_panel.h"
#include "ui/save_prompt.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr uint32_t kTabStripFill = 0x2B579A;
constexpr uint32_t kActiveTabFill = 0xFFFFFF;
constexpr uint32_t kTabFill = 0xC9D6EA;
constexpr uint32_t kWarningsFill = 0xFDF1E1;
constexpr float kTabSpacing = 2.0f;
constexpr float kTabMarginX = 8.0f;
constexpr float kTabMarginY = 3.0f;
constexpr float kTabRounding = 3.0f;
constexpr float kTitleSize = 12.5f;
constexpr float kCloseSize = 10.0f;
constexpr const char* kCloseGlyph = "\u2716";

ImVec2 text_size_at(float size, std::string_view text) {
    FontScope font(size);
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
}

}  // namespace

std::string tab_title_text(const Doc& doc) { return doc.modified() ? doc.title + " \u2022" : doc.title; }

std::string tab_tooltip_text(const Doc& doc) {
    if (doc.path) return display_path(*doc.path);
    return tr("Not saved yet", "Belum disimpan");
}

void show_tab(const Doc& doc, size_t index, bool active, TabStripOutput& out) {
    const std::string title = tab_title_text(doc);
    const ImVec2 title_size = text_size_at(kTitleSize, title);
    const ImVec2 close_size = text_size_at(kCloseSize, kCloseGlyph);
    const float row_height = std::max(title_size.y, close_size.y);
    const ImVec2 size(kTabMarginX * 2 + title_size.x + kTabSpacing + close_size.x, kTabMarginY * 2 + row_height);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), rgb32(active ? kActiveTabFill : kTabFill),
                        kTabRounding, ImDrawFlags_RoundCornersTop);

    // The title and the close button stand inside the frame; only the frame counts for the strip's height, else
    // a tab beside another one would stretch the row by the title's top margin.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 content_max = window->DC.CursorMaxPos;
    ImGui::PushID(static_cast<int>(index));
    // The title: a label that reacts to clicks. Drawn as text, so any title is safe.
    const ImVec2 title_pos(pos.x + kTabMarginX, pos.y + kTabMarginY + (row_height - title_size.y) * 0.5f);
    ImGui::SetCursorScreenPos(title_pos);
    if (ImGui::InvisibleButton("title", ImVec2(std::max(title_size.x, 1.0f), std::max(title_size.y, 1.0f)))) {
        out.commands.push_back(cmd::ActivateTab{index});
    }
    hover_tooltip(tab_tooltip_text(doc));
    {
        FontScope font(kTitleSize);
        list->AddText(title_pos, rgb32(kDarkText), title.data(), title.data() + title.size());
    }

    // The close button: the glyph alone, without a frame.
    const ImVec2 close_pos(title_pos.x + title_size.x + kTabSpacing,
                           pos.y + kTabMarginY + (row_height - close_size.y) * 0.5f);
    ImGui::SetCursorScreenPos(close_pos);
    if (ImGui::InvisibleButton("close", close_size)) out.close_request = index;
    const bool close_hovered = ImGui::IsItemHovered();
    hover_tooltip(tr("Close (Ctrl+W)", "Tutup (Ctrl+W)"));
    {
        FontScope font(kCloseSize);
        list->AddText(close_pos, close_hovered ? rgb32(kAccent) : rgb32(kDarkText), kCloseGlyph);
    }
    ImGui::PopID();
    window->DC.CursorMaxPos = content_max;

    // The whole frame takes its place in the row; clicks outside the two items do nothing.
    ImGui::SetCursorScreenPos(pos);
    ImGui::Dummy(size);
}

void show_tab_strip(const std::vector<Doc>& tabs, size_t active, TabStripOutput& out) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i > 0) {
            // Continue the row while the next tab fits, else start a new row.
            const float x = ImGui::GetItemRectMax().x + kTabSpacing;
            const std::string title = tab_title_text(tabs[i]);
            const float width = kTabMarginX * 2 + text_size_at(kTitleSize, title).x + kTabSpacing +
                                text_size_at(kCloseSize, kCloseGlyph).x;
            if (x + width <= right) ImGui::SameLine(0.0f, kTabSpacing);
        }
        show_tab(tabs[i], i, i == active, out);
    }
}

TabStripOutput show_tab_strip_panel(PanelLayout& room, const std::vector<Doc>& tabs, size_t active) {
    TabStripOutput out;
    PanelFrame frame;
    frame.margin_left = 4;
    frame.margin_right = 4;
    frame.margin_top = 3;
    frame.margin_bottom = 0;
    frame.fill = kTabStripFill;
    begin_edge_panel(room, PanelEdge::Top, "##quorvel-tab-strip", frame);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kTabSpacing, kTabSpacing));
    show_tab_strip(tabs, active, out);
    ImGui::PopStyleVar();
    end_edge_panel(room, PanelEdge::Top, frame);
    return out;
}

bool warnings_strip_shown(const App& app) {
    const Doc* doc = app.active_doc();
    return doc != nullptr && !doc->warnings.empty() && !doc->warnings_dismissed;
}

std::vector<std::string> warnings_strip_labels(const Doc& doc) {
    std::vector<std::string> labels;
    labels.reserve(doc.warnings.size());
    for (DocWarning kind : doc.warnings) labels.push_back(warning_label(kind));
    return labels;
}

bool has_nested_tables_warning(const Doc& doc) {
    return std::find(doc.warnings.begin(), doc.warnings.end(), DocWarning{0}) != doc.warnings.end();
}

std::string warnings_sentence(const std::vector<std::string>& labels) {
    std::string joined;
    for (const std::string& label : labels) {
        if (!joined.empty()) joined += ", ";
        joined += label;
    }
    return fmt::format(
        fmt::runtime(tr("This document contains {} that Quorvel does not keep yet: saving over this file would lose "
                        "them — use Save as to keep the original.",
                        "Dokumen ini berisi {} yang belum bisa dipertahankan Quorvel: menyimpan ke berkas ini akan "
                        "menghilangkannya — pakai Simpan sebagai untuk menjaga aslinya.")),
        joined);
}

namespace {

// The strip's contents and where they go at a width, worked out before they are drawn so that the
// panel takes this frame's height at once, not the last frame's (after a resize its text wraps anew).
struct WarningsLayout {
    std::string sentence;
    const char* note = nullptr;  // the nested-tables note, when shown
    std::string button;          // the button's label with its id
    bool button_beside = false;  // the button stands beside the last text, on its baseline
    float height = 0;            // from the first line's top to the last item's bottom
};

// Heights follow the toolkit's line rules: a line aligned to the frame padding is at least a
// button tall and holds its text one padding down; lines stand the item spacing apart.
WarningsLayout warnings_layout(const std::vector<std::string>& labels, bool nested_tables, float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    WarningsLayout layout;
    layout.sentence = warnings_sentence(labels);
    if (nested_tables)
        layout.note = tr("The text of an inner table is kept in its outer cell.",
                         "Isi tabel bagian dalam tetap ada di sel luarnya.");
    layout.button = std::string(tr("Understood", "Mengerti")) + "###understood";
    auto wrapped = [&](std::string_view text) {
        return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, std::max(width, 1.0f));
    };
    const ImVec2 sentence = wrapped(layout.sentence);
    float top = 0.0f;  // of the last text's line
    ImVec2 last = sentence;
    if (layout.note) {
        top = std::floor(sentence.y + style.ItemSpacing.y);
        last = wrapped(layout.note);
    }
    const float frame = ImGui::GetFrameHeight();
    const float last_line = std::max(frame, last.y + style.FramePadding.y);
    const float button_width = ImGui::CalcTextSize(layout.button.c_str(), nullptr, true).x + style.FramePadding.x * 2.0f;
    layout.button_beside = last.x + style.ItemSpacing.x + button_width <= width;
    layout.height = top + last_line;
    if (!layout.button_beside) layout.height = std::floor(layout.height + style.ItemSpacing.y) + frame;
    return layout;
}

void draw_warnings_strip(const WarningsLayout& layout, bool& dismissed) {
    ImGui::PushTextWrapPos(ImGui::GetWindowContentRegionMax().x);
    // The button may stand beside the last text: that text sits on the button's baseline.
    if (!layout.note) ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(layout.sentence.data(), layout.sentence.data() + layout.sentence.size());
    if (layout.note) {
        ImGui::AlignTextToFramePadding();
        text_colored(kMutedText, layout.note);
    }
    ImGui::PopTextWrapPos();
    if (layout.button_beside) ImGui::SameLine();
    if (ImGui::Button(layout.button.c_str())) dismissed = true;
}

}  // namespace

void show_warnings_strip(const std::vector<std::string>& labels, bool nested_tables, bool& dismissed) {
    const float width = ImGui::GetWindowContentRegionMax().x - ImGui::GetCursorPosX();
    draw_warnings_strip(warnings_layout(labels, nested_tables, width), dismissed);
}

void show_warnings_strip_panel(PanelLayout& room, Doc& doc) {
    PanelFrame frame;
    frame.margin_left = 10;
    frame.margin_right = 10;
    frame.margin_top = 5;
    frame.margin_bottom = 5;
    frame.fill = kWarningsFill;
    const float width = room.max.x - room.min.x - frame.margin_left - frame.margin_right;
    const WarningsLayout layout = warnings_layout(warnings_strip_labels(doc), has_nested_tables_warning(doc), width);
    begin_edge_panel(room, PanelEdge::Top, "##quorvel-warnings", frame, 0, layout.height);
    draw_warnings_strip(layout, doc.warnings_dismissed);
    end_edge_panel(room, PanelEdge::Top, frame);
}

}  // namespace quorvel
