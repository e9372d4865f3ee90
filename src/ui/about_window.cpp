/*
 * Redraws the About window each frame and acts on what the user did to it. about_window_step fills
 * App.about_icon if it is still empty, then show_about_window stacks the header above the table of
 * facts. A click on the web link comes back up through the show functions as a bool, so the page
 * is opened after the window has been ended. The ShellContext overload passes its own textures and
 * icon loader to the same code.
 */
#include "ui/about_window.h"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/commands.h"
#include "app/ui_fonts.h"
#include "app/version.h"
#include "app/window_icon.h"
#include "core/language.h"
#include "gui/shell.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kIconSide = 72.0f;
constexpr float kNameSize = 24.0f;
constexpr float kColumnGap = 18.0f;
constexpr float kRowGap = 8.0f;

// Shifts the cursor so that the next item of this width sits in the middle of the room left: 400
// available and 72 wide gives 164. An item wider than the room gets no shift.
void centred(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) * 0.5f));
}

void centred_text(float size, uint32_t color, std::string_view text) {
    // The font must be in force before the text is measured, or the width would belong to another
    // size.
    FontScope font(size);
    centred(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    text_colored(color, text);
}

}  // namespace

std::string installation_kind_text(bool installed) {
    return installed ? tr("installed", "terpasang") : tr("portable", "portabel");
}

std::string about_version_text(const std::string& kind_text) { return fmt::format("{} ({})", kVersion, kind_text); }

std::string about_window_title() { return tr("About Quorvel", "Tentang Quorvel"); }

void show_about_header(std::optional<TextureId> icon) {
    ImGui::BeginGroup();
    if (icon && *icon) {
        centred(kIconSide);
        ImGui::Image(icon->imgui(), ImVec2(kIconSide, kIconSide));
    }
    centred_text(kNameSize, kStrongText, "Quorvel");
    centred_text(kUiFontSize, kMutedText,
                 tr("Word processor — part of Zelmor Office", "Pengolah kata — bagian dari Zelmor Office"));
    ImGui::EndGroup();
}

bool show_about_facts(const std::string& kind_text) {
    bool link_clicked = false;
    // Padding applies on both sides of a cell, so half of each gap is pushed: 9 + 9 gives 18
    // between columns, 4 + 4 gives 8 between rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kColumnGap * 0.5f, kRowGap * 0.5f));
    if (ImGui::BeginTable("##about-facts", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX)) {
        // Leaves the cursor in the second column, so whatever is drawn after left() becomes the
        // row's value.
        auto left = [](const char* english, const char* indonesian) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            text_colored(kMutedText, tr(english, indonesian));
            ImGui::TableNextColumn();
        };
        left("Version", "Versi");
        text_colored(kStrongText, about_version_text(kind_text));
        left("Developer", "Pengembang");
        ImGui::TextUnformatted("Zelmor");
        left("Website", "Situs web");
        link_clicked = link_text("website", kWebsiteHost);
        left("Files", "Berkas");
        ImGui::TextUnformatted(".docx, .txt");
        left("License", "Lisensi");
        // A string_view promises no closing zero, so its end is passed as well.
        ImGui::TextUnformatted(kLicenseName.data(), kLicenseName.data() + kLicenseName.size());
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    return link_clicked;
}

bool show_about_window(std::optional<TextureId> icon, const std::string& kind_text) {
    show_about_header(icon);
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    const bool clicked = show_about_facts(kind_text);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    return clicked;
}

void about_window_step(App& app, TextureBackend& textures, bool installed, const IconLoader& load_icon) {
    // The pixel data must be exactly 4 bytes per pixel (16 × 16 needs 1024), because create_rgba
    // gets a bare pointer without a length.
    if (!app.about_icon) {
        // Made once per run; a failed decode leaves none and is tried again next frame.
        if (auto image = load_icon(); image && image->width > 0 && image->height > 0 &&
                                      image->pixels.size() == size_t{image->width} * image->height * 4) {
            const TextureId id =
                textures.create_rgba(static_cast<int>(image->width), static_cast<int>(image->height), image->pixels.data());
            // An id that tests false is not kept, so a failed upload is retried as well.
            if (id) app.about_icon = id;
        }
    }
    const std::string kind = installation_kind_text(installed);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    bool open = true;
    // The id follows the title, so the window is a new one in the other language.
    const std::string title = about_window_title();
    bool link_clicked = false;
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        link_clicked = show_about_window(app.about_icon, kind);
    }
    // Begin needs its End even when it returns false.
    ImGui::End();
    if (link_clicked) open_url(app, kWebsiteUrl);
    if (!open) app.about_open = false;
}

void about_window_step(App& app, ShellContext& context, bool installed) {
    about_window_step(app, context.textures(), installed, [] { return load_window_icon(); });
}

}  // namespace quorvel
