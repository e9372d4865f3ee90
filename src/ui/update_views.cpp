/*
 * Draws the update banner and the updates window from the update state in App, and starts the
 * installer when asked. The show functions choose texts and buttons by the alternative held in
 * UpdateStatus and note clicks in UpdateViewClicks; the draw functions act on those flags once the
 * panel or window has been ended. That order matters because run_installer can replace
 * app.update_status, which the show functions read by reference. Both views share that status, so
 * a version marked as blocked changes what either of them shows on its next drawing.
 */
#include "ui/update_views.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/commands.h"
#include "app/version.h"
#include "core/language.h"
#include "gui/shell.h"
#include "ui/edge_panel.h"
#include "ui/widgets.h"
#include "updater/installer_launch.h"

namespace quorvel {
namespace {

constexpr uint32_t kBannerFill = 0xE4EFFA;
constexpr float kWindowContentWidth = 420.0f;
constexpr float kHeadlineSize = 16.0f;
constexpr float kNoteSize = 11.5f;
constexpr float kNotesMaxHeight = 260.0f;
// Passed to request_repaint_after while a spinner is visible, so that it keeps turning without any
// input.
constexpr double kSpinnerFrame = 1.0 / 30.0;

// Both versions are passed every time, the offered one first and the running one second. A text
// with a single {} uses just the offered one, as fmt ignores surplus arguments; a text with two
// must keep that order in both languages.
std::string with_version(const char* english, const char* indonesian, const std::string& version) {
    return fmt::format(fmt::runtime(tr(english, indonesian)), version, kVersion);
}

// A button with a label in the current language and an id that stays across languages.
bool button(const char* english, const char* indonesian, const char* id) {
    // ImGui displays what stands before "###" and hashes the id from "###" on, so a change of
    // language does not make it a different button.
    const std::string label = std::string(tr(english, indonesian)) + "###" + id;
    return ImGui::Button(label.c_str());
}

// The width ImGui::Button gives this label: the text plus the frame padding on both sides. The
// "###" part is not drawn and so is not measured.
float button_width(const char* english, const char* indonesian) {
    return ImGui::CalcTextSize(tr(english, indonesian)).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

bool strong_button(const char* english, const char* indonesian, const char* id) {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb32(kStrongText));
    const bool clicked = button(english, indonesian, id);
    ImGui::PopStyleColor();
    return clicked;
}

// The offered version of any status but Idle.
const std::string* offered_version(const UpdateStatus& status) {
    namespace s = update_status;
    // The result points into the variant, so it holds only until status is assigned again.
    if (auto* d = std::get_if<s::Downloading>(&status)) return &d->version;
    if (auto* a = std::get_if<s::Available>(&status)) return &a->version;
    if (auto* r = std::get_if<s::Ready>(&status)) return &r->version;
    if (auto* b = std::get_if<s::Blocked>(&status)) return &b->version;
    return nullptr;
}

// Setting animating is what makes after_views ask for another frame; without it the arc would
// stand still until something else causes a redraw.
void spinner_row(const char* english, const char* indonesian, UpdateViewClicks& clicks) {
    update_spinner();
    clicks.animating = true;
    ImGui::SameLine();
    ImGui::TextUnformatted(tr(english, indonesian));
}

// Called by both draw functions after their panel or window has ended. It handles the two flags
// they treat alike; whats_new and update_now stay with the callers.
void after_views(App& app, ShellContext& context, const UpdateViewClicks& clicks) {
    if (clicks.download_page) open_url(app, kProductPageUrl);
    if (clicks.animating) context.request_repaint_after(kSpinnerFrame);
}

}  // namespace

void update_spinner() {
    const float side = ImGui::GetTextLineHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // Drawing through the draw list takes no layout space, so this empty item reserves the square
    // and lets SameLine put text beside it.
    ImGui::Dummy(ImVec2(side, side));
    const float radius = side * 0.4f;
    const ImVec2 centre(pos.x + side * 0.5f, pos.y + side * 0.5f);
    // The angle grows by 6 radians a second, a full turn in about 1.05 seconds. The remainder is
    // taken in double before narrowing, so the motion stays smooth after a long run.
    const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2.0 * M_PI));
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Three quarters of a circle; the open quarter is what makes the turning visible.
    list->PathArcTo(centre, radius, start, start + static_cast<float>(M_PI) * 1.5f, 24);
    // The stroke stays inside the reserved square: at a line height of 16 the radius is 6.4 and
    // the stroke 1.92, so the outer edge lies 7.36 from the centre, within the half side of 8.
    list->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, std::max(1.5f, side * 0.12f));
}

void show_update_banner(const std::vector<Notes>& notes, const UpdateStatus& status, bool& dismissed,
                        UpdateViewClicks& clicks) {
    namespace s = update_status;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The buttons keep their room; the message is cut with "…" to what is left of the row.
    float buttons = button_width("Later", "Nanti");
    // This sum must name the same buttons, with the same labels and conditions, as the code that
    // draws them further down. A button missing here would be pushed beyond the right edge by a
    // long message.
    if (!notes.empty()) buttons += style.ItemSpacing.x + button_width("What's new", "Apa yang baru");
    if (std::holds_alternative<s::Available>(status)) {
        buttons += style.ItemSpacing.x + button_width("Open the download page", "Buka halaman unduhan");
    } else if (std::holds_alternative<s::Ready>(status)) {
        buttons += style.ItemSpacing.x + button_width("Update now", "Perbarui sekarang");
    }
    auto message = [&](const std::string& text) {
        // Read when the message is drawn, so a spinner before it is already counted in the cursor
        // position. With the right edge at 600, the cursor at 10, a spacing of 8 and buttons of
        // 118, the message gets 464. If not even "…" fits, fit_text returns an empty text.
        const float room = ImGui::GetContentRegionMax().x - ImGui::GetCursorPosX() - style.ItemSpacing.x - buttons;
        const std::string shown = fit_text(text, room);
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    };

    // Lowers the text to the baseline of the framed buttons that follow on the same row.
    ImGui::AlignTextToFramePadding();
    if (auto* d = std::get_if<s::Downloading>(&status)) {
        update_spinner();
        clicks.animating = true;
        ImGui::SameLine();
        message(with_version("Downloading Quorvel {}…", "Mengunduh Quorvel {}…", d->version));
    } else if (auto* a = std::get_if<s::Available>(&status)) {
        message(with_version("Quorvel {} is available (you have {}).", "Quorvel {} tersedia (Anda memakai {}).",
                             a->version));
        ImGui::SameLine();
        if (button("Open the download page", "Buka halaman unduhan", "banner-download")) clicks.download_page = true;
    } else if (auto* r = std::get_if<s::Ready>(&status)) {
        message(with_version("Quorvel {} is ready to install.", "Quorvel {} siap dipasang.", r->version));
        ImGui::SameLine();
        if (strong_button("Update now", "Perbarui sekarang", "banner-update-now")) clicks.update_now = true;
    } else if (auto* b = std::get_if<s::Blocked>(&status)) {
        // The second placeholder is the running version, which with_version adds itself.
        message(with_version("Quorvel {} is available, but Smart App Control refuses its installer because it is not yet "
                             "digitally signed. Version {} keeps working.",
                             "Quorvel {} tersedia, tetapi Smart App Control menolak pemasangnya karena belum ditandatangani "
                             "digital. Versi {} tetap bisa dipakai.",
                             b->version));
    }
    if (!notes.empty()) {
        ImGui::SameLine();
        if (button("What's new", "Apa yang baru", "banner-whats-new")) clicks.whats_new = true;
    }
    ImGui::SameLine();
    // Written directly and not through a click flag; the rest of this frame's banner is still
    // completed, and draw_update_banner leaves it out from the next frame on.
    if (button("Later", "Nanti", "banner-later")) dismissed = true;
}

void show_release_notes(const std::vector<Notes>& notes) {
    const bool indonesian = current_language() == Language::Indonesian;
    for (const Notes& entry : notes) {
        // This gap of 4 is counted in the height guess in show_updates_window; change the two
        // together.
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        text_colored(kAccent, fmt::format(fmt::runtime(tr("Version {}", "Versi {}")), entry.version));
        for (const std::string& line : indonesian ? entry.id : entry.en) {
            const std::string text = "•  " + line;
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
        }
    }
}

void show_updates_window(const std::vector<Notes>& notes, bool checking, const std::optional<std::string>& info,
                         const UpdateStatus& status, bool installer_started, bool updates_off,
                         UpdateViewClicks& clicks) {
    namespace s = update_status;
    const std::string* version = offered_version(status);
    // No version on offer: a running check goes before the last result, so an old message is not
    // shown beside a new check, and the note about updates being off comes last. If none of them
    // applies, the body stays empty.
    if (version == nullptr) {
        if (checking) {
            spinner_row("Checking for updates…", "Memeriksa pembaruan…", clicks);
        } else if (info) {
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(info->data(), info->data() + info->size());
            ImGui::PopTextWrapPos();
        } else if (updates_off) {
            ImGui::TextUnformatted(tr("Checking for updates is turned off in this copy.",
                                      "Pemeriksaan pembaruan dimatikan di salinan ini."));
        }
        return;
    }

    text_sized(kHeadlineSize, kStrongText,
               fmt::format(fmt::runtime(tr("Quorvel {} is available", "Quorvel {} tersedia")), *version));
    text_colored(kMutedText, fmt::format(fmt::runtime(tr("You have version {}.", "Anda memakai versi {}.")), kVersion));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));

    if (!notes.empty()) {
        text_colored(kStrongText, tr("What's new", "Yang baru"));
        // As tall as the notes were last frame, at most 260; the first frame guesses from the count.
        const ImGuiID id = ImGui::GetID("##update-notes");
        // The storage belongs to the window around the child. It is fetched before BeginChild and
        // used again after EndChild, so the height is read and written in the same place.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        float guess = 0.0f;
        for (const Notes& n : notes) {
            const size_t lines = 1 + (current_language() == Language::Indonesian ? n.id.size() : n.en.size());
            // Gap, spacing, heading and lines of one entry: with a spacing of 4, a line step of 20
            // and three notes this adds 4 + 4 + 4 × 20 = 88. Wrapped lines are not foreseen, which
            // the measured height makes up for on the next frame.
            guess += 4.0f + ImGui::GetStyle().ItemSpacing.y + static_cast<float>(lines) * ImGui::GetTextLineHeightWithSpacing();
        }
        // At least 1, because ImGui takes a child height of 0 as "fill the remaining space". Notes
        // taller than the upper limit scroll inside the child.
        const float height = std::clamp(storage->GetFloat(id, guess), 1.0f, kNotesMaxHeight);
        ImGui::BeginChild(id, ImVec2(0.0f, height), false);
        ImGui::PushTextWrapPos(0.0f);
        show_release_notes(notes);
        ImGui::PopTextWrapPos();
        // Must be read before EndChild, while the cursor is still the child's. It includes the
        // scroll offset, so scrolling does not change the result, and the spacing after the last
        // line is taken off.
        const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
        ImGui::EndChild();
        storage->SetFloat(id, content);
    }
    ImGui::Dummy(ImVec2(0.0f, 10.0f));

    if (std::holds_alternative<s::Available>(status)) {
        if (button("Open the download page", "Buka halaman unduhan", "window-download")) clicks.download_page = true;
        text_sized(kNoteSize, kMutedText,
                   tr("This copy is portable: download the new version from the website.",
                      "Ini versi portabel: unduh versi barunya dari situs."));
    } else if (std::holds_alternative<s::Ready>(status)) {
        // Once run_installer has set installer_started, the button is drawn greyed and takes no
        // clicks, so the window cannot start the installer a second time.
        ImGui::BeginDisabled(installer_started);
        if (strong_button("Update now", "Perbarui sekarang", "window-update-now")) clicks.update_now = true;
        ImGui::EndDisabled();
        // The window sizes itself to its content, so this long note wraps at a fixed width and
        // does not stretch the window.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWindowContentWidth);
        text_sized(kNoteSize, kMutedText,
                   tr("Windows asks for administrator permission; Quorvel closes and opens again when the update is "
                      "done. Save your documents first.",
                      "Windows akan meminta izin administrator; Quorvel ditutup lalu dibuka kembali setelah pembaruan "
                      "selesai. Simpan dokumen Anda dulu."));
        ImGui::PopTextWrapPos();
    } else if (std::holds_alternative<s::Blocked>(status)) {
        ImGui::TextUnformatted(tr("Smart App Control refuses the installer because it is not yet digitally signed.",
                                  "Smart App Control menolak pemasangnya karena belum ditandatangani digital."));
    } else if (std::holds_alternative<s::Downloading>(status)) {
        spinner_row("Downloading the update…", "Mengunduh pembaruan…", clicks);
    }
}

// As with the buttons, the part from "###" on is the window's id, so ImGui sees the same window in
// both languages.
std::string updates_window_title() { return std::string(tr("Updates", "Pembaruan")) + "###quorvel-updates"; }

void draw_update_banner(App& app, ShellContext& context, PanelLayout& room) {
    // Returns before begin_edge_panel, so a hidden banner takes nothing from the room left for the
    // other panels.
    if (app.update_banner_dismissed || is_idle(app.update_status)) return;
    PanelFrame frame;
    frame.margin_left = frame.margin_right = 10.0f;
    frame.margin_top = frame.margin_bottom = 5.0f;
    frame.fill = kBannerFill;
    frame.stroke_width = 0.0f;
    UpdateViewClicks clicks;
    begin_edge_panel(room, PanelEdge::Top, "##quorvel-update-banner", frame);
    show_update_banner(app.release_notes, app.update_status, app.update_banner_dismissed, clicks);
    end_edge_panel(room, PanelEdge::Top, frame);
    after_views(app, context, clicks);
    // The flags are handled only now that the panel has ended. Opening the window just sets
    // updates_open, which draw_updates_window reads when it runs.
    if (clicks.whats_new) app.updates_open = true;
    if (clicks.update_now) run_installer(app, context);
}

void draw_updates_window(App& app, ShellContext& context) {
    if (!app.updates_open) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The pivot of 0.5 centres the window on the viewport, and setting it on each drawing keeps it
    // centred as its size changes with the content.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // The constraint applies to the outer size, so both paddings are added: with a padding of 8
    // the minimum is 436. The height is left free.
    ImGui::SetNextWindowSizeConstraints(ImVec2(kWindowContentWidth + style.WindowPadding.x * 2.0f, 0.0f),
                                        ImVec2(FLT_MAX, FLT_MAX));
    // Begin clears this local flag when the close button is pressed; it is carried over to
    // app.updates_open after the window has ended.
    bool open = true;
    UpdateViewClicks clicks;
    const std::string title = updates_window_title();
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // Nobody takes the requests when the update thread was never started.
        show_updates_window(app.release_notes, app.update_checking, app.update_info, app.update_status,
                            app.installer_started, !app.update_request_tx.connected(), clicks);
    }
    // ImGui requires End after Begin even when Begin returned false, so it stands outside the
    // condition.
    ImGui::End();
    after_views(app, context, clicks);
    if (!open) app.updates_open = false;
    if (clicks.update_now) run_installer(app, context);
}

// The checks come before anything is started, and each one that fails returns with App's closing
// flags unchanged. Only a successful start reaches the lines that close the program.
void run_installer(App& app, ShellContext& context) {
    for (const Doc& doc : app.tabs) {
        // A single modified document in any tab stops the update, as the program would close right
        // after the installer starts.
        if (doc.modified()) {
            set_status(app, tr("Save your documents first: Quorvel closes to update.",
                               "Simpan dokumen Anda dulu: Quorvel akan ditutup untuk diperbarui."));
            return;
        }
    }
    // Only Ready carries an installer, so a click that arrives under another status does nothing.
    const auto* ready = std::get_if<update_status::Ready>(&app.update_status);
    if (ready == nullptr) return;
    if (!app.services.processes) return;
    const Result<void> started = start_installer(*app.services.processes, ready->installer, current_language());
    if (!started) {
        if (is_blocked_by_app_control(started.error())) {
            // A copy is needed: ready points into app.update_status, and the assignment below
            // destroys the Ready value it refers to.
            const std::string version = ready->version;
            record_blocked_version(update_blocked_path(), version);
            app.update_status = update_status::Blocked{version};
            // Brings back a banner dismissed earlier, so that the changed state is seen.
            app.update_banner_dismissed = false;
            set_status(app, tr("Update blocked by Smart App Control: the installer is not yet digitally signed.",
                               "Pembaruan diblokir Smart App Control: pemasangnya belum ditandatangani digital."));
        } else {
            // The status stays Ready after other errors, so the button remains and the user can
            // try again.
            set_status(app, fmt::format(fmt::runtime(tr("The update could not be started: {}", "Pembaruan gagal dijalankan: {}")),
                                        started.error().message()));
        }
        return;
    }
    app.installer_started = true;
    // Set before the close is requested, so that the flag is already in place when the request is
    // handled.
    app.close_confirmed = true;
    context.request_close();
}

}  // namespace quorvel
