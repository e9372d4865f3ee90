#include "ui/frame.h"

#include <array>
#include <string_view>

#include <imgui.h>

#include "app/commands.h"
#include "app/file_paths.h"
#include "app/file_roads.h"
#include "app/update_state.h"
#include "core/utf8.h"
#include "gui/glyph_atlas.h"
#include "gui/shell.h"
#include "ui/about_window.h"
#include "ui/central_area.h"
#include "ui/comment_dialog.h"
#include "ui/comments_panel.h"
#include "ui/find_window.h"
#include "ui/edge_panel.h"
#include "ui/insert_table_dialog.h"
#include "ui/menu_bar.h"
#include "ui/status_bar.h"
#include "ui/tab_strip.h"
#include "ui/toolbar.h"
#include "ui/update_views.h"
#include "updater/installer_launch.h"
#include "ui/panels.h"
#include "ui/popup_memory.h"
#include "ui/save_prompt.h"
#include "ui/shortcut_match.h"
#include "ui/shortcuts.h"

namespace quorvel {
namespace {

constexpr uint32_t kDocumentBackground = 0xD9DDE2;
constexpr double kStatusSeconds = 8.0;

void take_dropped_files(App& app, ShellContext& context) {
    const std::vector<std::string> files = std::move(context.input().dropped_files);
    context.input().dropped_files.clear();
    for (const std::string& path : files) {
        if (path.empty()) continue;
        const auto ext = dropped_file_extension(path);
        if (ext && is_picture_extension(*ext) && app.active_doc() != nullptr) {
            insert_picture_file(app, path);
        } else {
            open_path(app, path);
        }
    }
}

// The keys of a dialog's window, taken from what is left of the frame's input while the dialog
// has the keyboard: no prompt is open, and neither the page shown nor another window's field
// holds it. A dialog of number fields answers Enter (its main button) and moves between them with
// Tab; in the others Enter and Tab stay with ImGui's text fields.
DialogKeys take_dialog_keys(App& app, ShellContext& context, const char* window_name, bool number_fields) {
    DialogKeys keys;
    if (app.prompt) return keys;
    const FocusRegistry& focus = context.focus();
    const Doc* shown = app.active_doc();
    if (shown != nullptr && focus.page_editor_has_focus(shown->tab_id)) return keys;
    if (focus.text_field_has_focus() && !keyboard_in_window(window_name)) return keys;
    consume_key_presses(context.input(), [&](const InputEvent& e) {
        if (e.mods.ctrl || e.mods.alt) return false;
        if (e.key == SDLK_ESCAPE) return keys.escape = true;
        if (!number_fields) return false;
        if (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER) return keys.enter = true;
        if (e.key != SDLK_TAB) return false;
        keys.tab += e.mods.shift ? -1 : 1;
        return true;
    });
    return keys;
}

void append(App& app, std::vector<Command>& commands) {
    for (Command& c : commands) app.pending.push_back(std::move(c));
    commands.clear();
}

}  // namespace

std::optional<std::string> dropped_file_extension(const std::string& path) {
    const auto name = path_file_name(path);
    if (!name || *name == "..") return std::nullopt;
    const size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return ascii_lower(code_points_to_utf8(utf8_to_code_points(name->substr(dot + 1))));
}

bool is_picture_extension(const std::string& extension) {
    static constexpr std::array<std::string_view, 7> kPictures{"png", "jpg", "gif", "bmp", "tif", "jpeg", "tiff"};
    for (std::string_view p : kPictures) {
        if (extension == p) return true;
    }
    return false;
}

std::optional<std::string> visible_status_text(const App& app) {
    if (!app.status || !(app.now - app.status->time < kStatusSeconds)) return std::nullopt;
    return app.status->text;
}

std::string window_title_for(const App& app) {
    const Doc* doc = app.active_doc();
    if (doc == nullptr) return "Quorvel";
    return doc->title + (doc->modified() ? " • — Quorvel" : " — Quorvel");
}

void run_pending_commands(App& app, ShellContext& context) {
    std::vector<Command> queue = std::move(app.pending);
    app.pending.clear();
    // What the commands change shows from the next frame on.
    if (!queue.empty()) context.request_repaint_after(0.0);
    for (Command& command : queue) {
        // A prompt takes over: what was queued behind it is dropped, not kept for later.
        if (app.prompt) break;
        run_command(app, context, std::move(command));
    }
}

void frame_input_steps(App& app, ShellContext& context) {
    app.input_steps_done = true;
    // Frame time.
    app.now = context.time();
    // Update messages.
    drain_update_messages(app);
    // Dropped files: the shortcuts and the zoom gesture below see the tab they leave active.
    take_dropped_files(app, context);

    FrameInput& input = context.input();
    // Close request.
    if (input.close_requested && !handle_close_request(app)) context.cancel_close();

    // Keyboard shortcuts and the zoom gesture, only while no prompt is open.
    if (app.prompt) return;
    const Doc* active = app.active_doc();
    const bool editing = editing_shortcuts_allowed(context.focus(), active ? std::optional(active->tab_id) : std::nullopt);
    std::vector<Command> shortcuts;
    keyboard_shortcuts(input, editing, shortcuts);
    append(app, shortcuts);
    escape_closes_find(app, context);
    if (Doc* doc = app.active_doc()) {
        if (auto zoom = zoom_after_gesture(doc->zoom, input.zoom_factor)) {
            doc->zoom = *zoom;
            doc->scroll_to_caret = true;
        }
    }
}

void update_frame(App& app, ShellContext& context) {
    // The input steps: frame time, update messages, dropped files, close request, shortcuts and
    // zoom gesture (already run when the shell ran them before ImGui's input).
    if (!app.input_steps_done) frame_input_steps(app, context);
    app.input_steps_done = false;
    escape_closes_popups(context.input());
    if (app.glyph_atlas) app.glyph_atlas->begin_frame(context.textures());

    PanelLayout room = frame_layout();
    std::vector<Command> commands;

    // Menu bar, the topmost panel.
    {
        MenuBarState menu = menu_bar_state(app);
        show_menu_bar_panel(room, menu);
        append(app, menu.commands);
    }

    // Toolbar, with an active tab.
    if (app.active_doc() != nullptr) {
        const PanelFrame frame{6, 6, 3, 3, 0xF4F6F8, 1.0f};
        begin_edge_panel(room, PanelEdge::Top, "##quorvel-toolbar", frame);
        ToolbarState toolbar = toolbar_state(app);
        if (!app.glyph_atlas) app.glyph_atlas = std::make_shared<GlyphAtlas>();
        show_toolbar(toolbar, ListPainting{app.glyph_atlas.get(), &context.textures()});
        end_edge_panel(room, PanelEdge::Top, frame);
        append(app, toolbar.commands);
    }

    // Update banner; its buttons act here.
    draw_update_banner(app, context, room);

    // Tab strip; its close button acts here.
    if (!app.tabs.empty()) {
        TabStripOutput strip = show_tab_strip_panel(room, app.tabs, app.active);
        append(app, strip.commands);
        if (strip.close_request && *strip.close_request < app.tabs.size()) close_tab(app, *strip.close_request);
    }

    // Warnings strip.
    if (warnings_strip_shown(app)) show_warnings_strip_panel(room, *app.active_doc());

    // Status bar, at the bottom. A message goes at its time without any input to wake the window.
    const std::optional<std::string> status_text = visible_status_text(app);
    if (status_text) context.request_repaint_after(app.status->time + kStatusSeconds - app.now);
    show_status_bar_panel(room, app.tabs, app.active, status_text, commands);
    append(app, commands);

    // Comments panel, at the right.
    if (auto cards = comment_cards(app)) {
        draw_comments_panel(room, *cards, commands);
        append(app, commands);
    }

    // Central area: what the other panels leave.
    PanelFrame central;
    central.fill = kDocumentBackground;
    begin_central_panel(room, "##quorvel-central", central);
    show_central_area(app, context, commands);
    end_central_panel();
    append(app, commands);

    // Find window; its replace buttons act here.
    draw_find_window(app, context, commands);
    append(app, commands);
    // Save prompt.
    prompt_step(app, context);
    // About window.
    if (app.about_open) about_window_step(app, context, is_installed());

    // Insert-table window.
    if (app.insert_table_dialog)
        draw_insert_table_dialog(app, commands, take_dialog_keys(app, context, kInsertTableWindowId, true));
    append(app, commands);

    // New-comment window.
    if (app.comment_dialog) draw_comment_dialog(app, commands, take_dialog_keys(app, context, kCommentWindowId, false));
    append(app, commands);
    // Updates window; its buttons act here.
    draw_updates_window(app, context);

    // Commands: the queue the controls filled, while no prompt is open. A dialog they open takes
    // the keyboard from the page.
    const bool had_table_dialog = app.insert_table_dialog.has_value(), had_comment_dialog = app.comment_dialog.has_value();
    run_pending_commands(app, context);
    if ((!had_table_dialog && app.insert_table_dialog) || (!had_comment_dialog && app.comment_dialog)) {
        if (!context.focus().text_field_has_focus()) context.focus().clear();
    }

    // Window title, sent only when it changes.
    std::string title = window_title_for(app);
    if (title != app.window_title) {
        context.set_title(title);
        app.window_title = std::move(title);
    }
}

}  // namespace quorvel
