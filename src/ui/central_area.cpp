/*
 * Clears away what closed tabs left behind, then fills the current window with the active tab's
 * pages or, when there is no active tab, the start page. For a document, input, focus, clipboards
 * and textures are gathered from App and ShellContext into one PageEditorContext for the page
 * editor. The start page carries out nothing itself: a click only becomes a Command. The cleanup
 * knows a tab's scroll area by its id, so show_document and document_scroll_id must push the same
 * ids in the same window.
 */
#include "ui/central_area.h"

#include <algorithm>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/file_paths.h"
#include "app/file_roads.h"
#include "app/ui_fonts.h"
#include "editor/page_editor.h"
#include "editor/page_view.h"
#include "gui/forget_window.h"
#include "gui/glyph_atlas.h"
#include "gui/shell.h"
#include "ui/panels.h"

namespace quorvel {
namespace {

constexpr uint32_t kDarkText = 0x1F2328;
constexpr uint32_t kMutedText = 0x6A737D;
constexpr uint32_t kAccent = 0x1B6EC2;
constexpr float kTooltipGap = 4.0f;

// The room is measured from the cursor, so half the spare width is added to the cursor's own
// position: at x 8 with 400 free, a width of 100 starts at 8 + 150 = 158. Content wider than the
// room starts at the cursor, not left of it.
float centred_x(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    return ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) * 0.5f);
}

void centred_text(const std::string& text, float size, uint32_t color) {
    ImFont* font = ui_font(size);
    if (font != nullptr) ImGui::PushFont(font);
    const float width = ImGui::CalcTextSize(text.c_str()).x;
    ImGui::SetCursorPosX(centred_x(width));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(color));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    if (font != nullptr) ImGui::PopFont();
}

bool centred_button(const char* id, const std::string& label, float size) {
    ImFont* font = ui_font(size);
    if (font != nullptr) ImGui::PushFont(font);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Measures the label without its "##button" suffix, which CalcTextSize would count, and adds
    // the padding Button puts on both sides.
    const float width = ImGui::CalcTextSize(label.c_str()).x + style.FramePadding.x * 2.0f;
    ImGui::SetCursorPosX(centred_x(width));
    ImGui::PushID(id);
    // The label is drawn by ImGui as given; "##" keeps the id out of it.
    const bool clicked = ImGui::Button((label + "##button").c_str());
    ImGui::PopID();
    if (font != nullptr) ImGui::PopFont();
    return clicked;
}

// Link-coloured text that reacts to clicks, with the whole path as its tooltip.
bool centred_link(size_t index, const std::string& text, const std::string& tooltip) {
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    ImGui::SetCursorPosX(centred_x(size.x));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // InvisibleButton does not accept a zero width, and an empty text measures 0 wide. The button
    // draws nothing and moves the cursor, so the text goes to the position read before it.
    const bool clicked = ImGui::InvisibleButton("link", ImVec2(std::max(size.x, 1.0f), size.y));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddText(pos, rgb32(kAccent), text.c_str(), text.c_str() + text.size());
    if (hovered) {
        list->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), rgb32(kAccent));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // Under the link, centred on it (over it when the window ends first), never on the link
        // itself beside the pointer, where the toolkit would put it.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float tooltip_height = ImGui::GetTextLineHeight() + style.WindowPadding.y * 2.0f;
        const float below = pos.y + size.y + kTooltipGap;
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const bool fits_below = below + tooltip_height <= viewport->WorkPos.y + viewport->WorkSize.y;
        // The pivot places the tooltip's top edge below the link or its bottom edge above it. A
        // link at y 700, 16 high, gives 720; a tooltip 29 high would end at 749, so with a work
        // area ending at 740 its bottom edge goes to 696 instead.
        ImGui::SetNextWindowPos(ImVec2(pos.x + size.x * 0.5f, fits_below ? below : pos.y - kTooltipGap),
                                ImGuiCond_Always, ImVec2(0.5f, fits_below ? 0.0f : 1.0f));
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(tooltip.c_str());
        ImGui::EndTooltip();
    }
    ImGui::PopID();
    return clicked;
}

// Made on first use and shared by the tabs; show_central_area drops it once no tab is left, so a
// later document starts a new atlas.
GlyphAtlas& page_glyph_atlas(App& app) {
    if (!app.glyph_atlas) app.glyph_atlas = std::make_shared<GlyphAtlas>();
    return *app.glyph_atlas;
}

void show_document(App& app, ShellContext& context, Doc& doc) {
    doc.input_time = context.time();
    ImGui::PushID("dokumen");
    // PushID takes an int, so the 64-bit tab id goes in as its low 31 bits and then the bits above
    // them: 2^31 + 5 becomes 5 and 1.
    ImGui::PushID(static_cast<int>(doc.tab_id & 0x7FFFFFFF));
    ImGui::PushID(static_cast<int>(doc.tab_id >> 31));
    ImGui::BeginChild("##scroll", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);

    PageEditorContext editor;
    editor.input = &context.input();
    editor.focus = &context.focus();
    editor.clipboard = &app.clipboard;
    editor.system_clipboard = app.services.clipboard.get();
    editor.textures = &context.textures();
    editor.atlas = &page_glyph_atlas(app);
    editor.prompt_open = app.prompt.has_value();
    editor.dialog_open = app.comment_dialog.has_value() || app.insert_table_dialog.has_value();
    editor.window_focused = context.window_focused();
    auto ahead = app.layouts_ahead.find(doc.tab_id);
    // The editor works on the map's own entry, and one that is empty afterwards is erased below.
    // The iterator is used again after the call, so the entry must not be erased meanwhile.
    if (ahead != app.layouts_ahead.end()) editor.layout_ahead = &ahead->second;
    if (!app.repaint_from_threads)
        app.repaint_from_threads = [repaint = context.repaint_handle()] { repaint.request_repaint(); };
    editor.wake = &app.repaint_from_threads;
    call_page_editor(doc, editor);
    if (ahead != app.layouts_ahead.end() && !ahead->second) app.layouts_ahead.erase(ahead);
    if (editor.repaint_after >= 0) context.request_repaint_after(editor.repaint_after);

    ImGui::EndChild();
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
}

// The scroll areas of tabs that were closed: each holds its draw buffers, sized for its pages,
// for as long as ImGui keeps it. One left out of the last frame too is no longer referenced.
void forget_closed_documents(const std::vector<Doc>& tabs) {
    ImGuiWindow* central = ImGui::GetCurrentWindow();
    std::vector<ImGuiID> live;
    live.reserve(tabs.size());
    for (const Doc& doc : tabs) live.push_back(document_scroll_id(doc.tab_id));
    std::vector<ImGuiWindow*> gone;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (w->ParentWindow != central || (w->Flags & ImGuiWindowFlags_ChildWindow) == 0) continue;
        // ImGui names a child window after its parent, label and id, as in "/##scroll_1A2B3C4D",
        // so this passes over the start page's "##start".
        if (w->Active || w->WasActive || std::string_view(w->Name).find("/##scroll_") == std::string_view::npos) continue;
        // An open tab that is merely not showing is inactive too; its window stays because it
        // keeps the scroll position.
        if (std::find(live.begin(), live.end(), w->ChildId) == live.end()) gone.push_back(w);
    }
    for (ImGuiWindow* w : gone) forget_imgui_window(w);
}

}  // namespace

// GetID hashes the label with the current window's id stack, which gives the value BeginChild
// stores as ChildId after the same pushes. Inside a further PushID the result would match no
// scroll area.
ImGuiID document_scroll_id(uint64_t tab_id) {
    ImGui::PushID("dokumen");
    ImGui::PushID(static_cast<int>(tab_id & 0x7FFFFFFF));
    ImGui::PushID(static_cast<int>(tab_id >> 31));
    const ImGuiID id = ImGui::GetID("##scroll");
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
    return id;
}

std::optional<Command> show_start_page(const std::vector<std::string>& recent_files) {
    std::optional<Command> result;
    const float height = ImGui::GetContentRegionAvail().y;
    ImGui::Dummy(ImVec2(0, height * 0.2f));
    centred_text("Quorvel", 28.0f, kDarkText);
    centred_text(tr("Word processor — Zelmor Office", "Pengolah kata — Zelmor Office"), kUiFontSize, kMutedText);
    ImGui::Dummy(ImVec2(0, 14.0f));
    if (centred_button("new", tr("New document (Ctrl+N)", "Dokumen baru (Ctrl+N)"), 14.0f)) result = cmd::NewDocument{};
    if (centred_button("open", tr("Open… (Ctrl+O)", "Buka… (Ctrl+O)"), 14.0f)) result = cmd::OpenDocument{};
    centred_text(tr("or drag a .docx or .txt file here", "atau seret berkas .docx atau .txt ke sini"), 12.0f, kMutedText);
    if (recent_files.empty()) return result;

    ImGui::Dummy(ImVec2(0, 18.0f));
    centred_text(tr("Recent files", "Terakhir dibuka"), kUiFontSize, kAccent);
    for (size_t i = 0; i < recent_files.size(); ++i) {
        const std::string& path = recent_files[i];
        const auto name = path_file_name(path);
        const std::string text = name ? display_file_name(path) : std::string();
        // Carries the position and not the path, so it names the clicked file only while the list
        // keeps its order.
        if (centred_link(i, text, display_path(path))) result = cmd::OpenRecent{i};
    }
    return result;
}

void show_central_area(App& app, ShellContext& context, std::vector<Command>& commands) {
    forget_closed_documents(app.tabs);
    for (const auto& textures : app.released_textures)
        if (textures) destroy_picture_textures(*textures, context.textures());
    // Emptied at once, or the next frame would destroy the same textures again.
    app.released_textures.clear();
    // Only pages draw with the glyph atlas: with the last tab its images go too.
    if (app.tabs.empty() && app.glyph_atlas) {
        app.glyph_atlas->release(context.textures());
        app.glyph_atlas.reset();
    }
    // The command line's files are still being read: their tabs come in a moment, and laying out
    // each one that shows on the way would only hold the reading up.
    if (app.files_on_the_way > 0) return;
    if (Doc* doc = app.active_doc()) {
        show_document(app, context, *doc);
        if (doc->first_layout_failed) {
            // The tab goes only once its drawing is done, and doc is not used after that. The
            // repaint request brings a new frame without waiting for input, to show what is left.
            drop_tab_without_layout(app, app.active);
            context.request_repaint_after(0.0);
        }
        return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("##start", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    // Only the page itself has no padding: the links' tooltips keep the style's.
    ImGui::PopStyleVar();
    if (auto command = show_start_page(app.recent_files)) commands.push_back(std::move(*command));
    ImGui::EndChild();
}

}  // namespace quorvel
