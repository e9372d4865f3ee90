/*
 * Builds the application record and adds, replaces and removes its tabs. Both window entry points
 * go through app_in_window, which prepares style and fonts and then calls app_new_with; its
 * callback attaches the clock and the update thread before any file opens. Files become tabs
 * through open_path and add_tab, at startup or later through open_file_on_the_way. Closing runs
 * from close_tab, which may stop at a prompt, to close_tab_now, which also clears what the record
 * holds for that tab id. Tab positions shift as tabs go, so prompts and pending layouts are keyed
 * by tab id.
 */
#include "app/app.h"

#include <imgui.h>

#include <cstdlib>

#include "app/fatal_report.h"
#include "app/file_paths.h"
#include "app/file_roads.h"
#include "app/open_file.h"
#include "app/settings.h"
#include "app/ui_fonts.h"
#include "core/memory_return.h"
#include "doc/pictures.h"
#include "fonts/system_fonts.h"
#include "gui/shaping.h"
#include "gui/shell.h"
#include "layout/layout_ahead.h"
#include "updater/installer_launch.h"
#include "updater/update_thread.h"

namespace quorvel {
namespace {

// The tab that add_tab may overwrite: no path, no unsaved change, and a single empty paragraph as
// its whole content.
bool untouched_blank(const Doc& doc) {
    return !doc.path && !doc.modified() && doc.content.size() == 1 && doc.content.para(0).empty();
}

// Unless QUORVEL_NO_UPDATE is set (to anything), new channels with the update thread at their
// other ends replace the unconnected ones.
void start_updates(App& app, const RepaintHandle& repaint) {
    // Only the variable's presence counts, so an empty value or "0" turns updates off too; the
    // record then keeps the closed channels from app_new_with.
    if (std::getenv("QUORVEL_NO_UPDATE") != nullptr) return;
    auto [message_tx, message_rx] = make_channel<UpdateMessage>();
    auto [request_tx, request_rx] = make_channel<UpdateRequest>();
    UpdateThreadState state;
    state.messages = std::move(message_tx);
    state.requests = std::move(request_rx);
    // Holds its own copy of the handle, since the thread goes on calling it after this function
    // has returned.
    state.repaint = [repaint] { repaint.request_repaint(); };
    state.installed = is_installed();
    state.settings = default_update_settings();
    // run_guarded keeps an exception inside the thread's work: it is reported and ends that work,
    // not the whole program.
    start_update_thread(std::move(state), [](const std::function<void()>& body) { run_guarded(body); });
    app.update_rx = std::move(message_rx);
    app.update_request_tx = std::move(request_tx);
}

// The file dialogs as the window uses them: they belong to the window, and what reached the
// window while one was open (a Ctrl+O that would open a second dialog) is thrown away.
class WindowFileDialogs final : public FileDialogs {
public:
    // Takes over the inner dialogs but only refers to the context, which must outlive this object.
    WindowFileDialogs(std::unique_ptr<FileDialogs> inner, ShellContext& context)
        : inner_(std::move(inner)), context_(context) {
        inner_->set_parent_window(context.native_window());
    }
    std::optional<std::filesystem::path> open_file(const FileDialogOptions& options) override {
        auto chosen = inner_->open_file(options);
        // Runs after the dialog has closed, whether or not a file was chosen, because input piles
        // up during a cancelled dialog as well.
        context_.discard_queued_input();
        return chosen;
    }
    std::vector<std::filesystem::path> open_files(const FileDialogOptions& options) override {
        auto chosen = inner_->open_files(options);
        context_.discard_queued_input();
        return chosen;
    }
    std::optional<std::filesystem::path> save_file(const FileDialogOptions& options,
                                                  std::string_view suggested_name) override {
        auto chosen = inner_->save_file(options, suggested_name);
        context_.discard_queued_input();
        return chosen;
    }
    void set_parent_window(uint64_t x11_window) override { inner_->set_parent_window(x11_window); }

private:
    std::unique_ptr<FileDialogs> inner_;
    ShellContext& context_;
};

}  // namespace

AppServices system_services() {
    AppServices services;
    services.clipboard = make_system_clipboard();
    services.file_dialogs = make_system_file_dialogs();
    services.processes = make_system_process_launcher();
    return services;
}

std::unique_ptr<App> app_new_with(AppServices services, std::vector<std::string> recent_files,
                                  const std::vector<std::string>& files,
                                  const std::function<void(App&)>& connect_updates, const DocumentReader& read) {
    auto [message_tx, message_rx] = make_channel<UpdateMessage>();
    auto [request_tx, request_rx] = make_channel<UpdateRequest>();
    // Without an update thread its ends go at once, so the window finds the message channel
    // closed and check requests find no receiver.
    message_tx.reset();
    // A default-built std::function as `read` is passed on as it is; open_path falls back to
    // load_document for it.
    request_rx.reset();

    auto app = std::make_unique<App>();
    app->update_rx = std::move(message_rx);
    app->update_request_tx = std::move(request_tx);
    app->recent_files = std::move(recent_files);
    app->services = std::move(services);
    // The thread starts before the command-line files open, however long they take.
    if (connect_updates) connect_updates(*app);
    for (const std::string& file : files) open_path(*app, file, read);
    // Every file may have failed to open, leaving only a status message, so the test is on tabs
    // and not on the list of names. A count set by connect_updates holds the blank document back
    // until open_file_on_the_way has seen the last file.
    if (app->tabs.empty() && app->files_on_the_way == 0) new_untitled(*app);
    return app;
}

namespace {

// A layout still being made elsewhere asks for the frame that shows it.
void wake_when_laid_out(App& app, const Doc& doc, ShellContext& context) {
    // An entry exists only if open_path was handed a layout in the making; a tab without one needs
    // no wake-up.
    auto ahead = app.layouts_ahead.find(doc.tab_id);
    if (ahead == app.layouts_ahead.end()) return;
    const RepaintHandle repaint = context.repaint_handle();
    ahead->second->on_ready([repaint] { repaint.request_repaint(); });
}

std::unique_ptr<App> app_in_window(ShellContext& context, const std::vector<std::string>& files,
                                   const DocumentReader& read, size_t files_later) {
    install_app_style();
    wait_for_system_fonts();
    install_ui_fonts(*ImGui::GetIO().Fonts);
    const RepaintHandle repaint = context.repaint_handle();
    AppServices services = system_services();
    services.file_dialogs = std::make_unique<WindowFileDialogs>(std::move(services.file_dialogs), context);
    auto app = app_new_with(std::move(services), load_recent_files(), files, [&](App& app) {
        // Refers to the context, which must therefore outlive the record. Set before the files
        // open, so that a message from a failed open is stamped with the real time.
        app.clock = [&context] { return context.now(); };
        start_updates(app, repaint);
        // Must be set inside this callback: app_new_with reads the count right after it has opened
        // the files, and a later assignment would let the blank tab appear first.
        app.files_on_the_way = files_later;
    }, read);
    // open_path has no context to wake the window with, so the tabs opened above are connected
    // here.
    for (const Doc& doc : app->tabs) wake_when_laid_out(*app, doc, context);
    return app;
}

}  // namespace

std::unique_ptr<App> app_new(ShellContext& context, const std::vector<std::string>& files,
                             const DocumentReader& read) {
    return app_in_window(context, files, read, 0);
}

std::unique_ptr<App> app_new_with_files_on_the_way(ShellContext& context, size_t files) {
    return app_in_window(context, {}, {}, files);
}

void open_file_on_the_way(App& app, ShellContext& context, const std::string& path, Result<OpenedDocument> read) {
    // The reader gives its result away and works once, which suffices: open_path calls it at most
    // once, and not at all when a tab already has this file.
    open_path(app, path, [&read](const std::string&) { return std::move(read); });
    if (const Doc* doc = app.active_doc()) wake_when_laid_out(app, *doc, context);
    // The count is unsigned, so the test keeps it from wrapping below zero. With two files that
    // both fail it goes 2, 1, 0, and only the second call adds the blank document.
    if (app.files_on_the_way > 0) --app.files_on_the_way;
    if (app.files_on_the_way == 0 && app.tabs.empty()) new_untitled(app);
}

void add_tab(App& app, DocContent content, std::optional<std::string> path, std::string title, bool plain_text,
             std::vector<DocWarning> warnings) {
    const uint64_t id = app.next_tab_id++;
    Doc doc = make_doc(std::move(content));
    doc.tab_id = id;
    doc.title = std::move(title);
    doc.plain_text = plain_text;
    doc.warnings = std::move(warnings);
    const bool has_path = path.has_value();
    doc.path = std::move(path);

    // has_path was noted earlier because path has been moved from by now. The new document takes
    // the blank's place with a fresh id, and `active` stays; an untitled document has no path and
    // is always appended.
    if (has_path && app.active < app.tabs.size() && untouched_blank(app.tabs[app.active])) {
        app.tabs[app.active] = std::move(doc);
        return;
    }
    app.tabs.push_back(std::move(doc));
    app.active = app.tabs.size() - 1;
}

void new_untitled(App& app) {
    // Counts up from 1 and never goes back, so closing "Document 2" does not free its number.
    const uint64_t n = ++app.untitled_count;
    std::string title = std::string(tr("Document ", "Dokumen ")) + std::to_string(n);
    add_tab(app, new_document(), std::nullopt, std::move(title), false, {});
}

// With four tabs and the third active, removing the first gives (2, 0, 3) and 1, the same
// document. Removing the active last tab gives (3, 3, 3) and 2, its left neighbour; removing an
// active tab further left keeps the index, which now names the tab that followed it.
size_t active_after_removal(size_t active, size_t removed, size_t left) {
    if (active >= left) return left == 0 ? 0 : left - 1;
    if (removed < active) return active - 1;
    return active;
}

void close_tab(App& app, size_t index) {
    if (index >= app.tabs.size()) return;
    if (app.tabs[index].modified()) {
        app.active = index;
        // The prompt remembers the id, which still names this tab if others move before the answer
        // comes.
        app.prompt = PendingPrompt{PromptKind::CloseUnsaved, app.tabs[index].tab_id};
        return;
    }
    close_tab_now(app, index);
}

void close_tab_now(App& app, size_t index) {
    // This and the texture hand-over need the tab, so both come before the erase.
    app.layouts_ahead.erase(app.tabs[index].tab_id);
    if (auto& textures = app.tabs[index].texture_cache) app.released_textures.push_back(std::move(textures));
    app.tabs.erase(app.tabs.begin() + static_cast<std::ptrdiff_t>(index));
    // Uses the size after the erase, as active_after_removal expects the number of tabs left.
    app.active = active_after_removal(app.active, index, app.tabs.size());
    // The document, its layout and its caches are gone with the tab; so go the glyphs made
    // again to paint its pages, which would otherwise wait for newer ones to push them out.
    forget_unused_drawables();
    // Last, when the tab's memory and the unused glyphs have already been freed.
    give_back_memory_soon();
}

void set_status(App& app, std::string text) {
    // Stamped when it is set: after a dialog that stayed open a while, the frame's start is long past.
    const double time = app.clock ? std::max(app.now, app.clock()) : app.now;
    // Never earlier than the frame's time: with `now` at 10 and the clock at 25 after a long
    // dialog, the stamp is 25.
    app.status = StatusMessage{std::move(text), time};
}

void insert_picture_file(App& app, const std::string& path) {
    const std::string name = display_file_name(path);
    auto bytes = read_whole_file(path);
    if (!bytes) {
        set_status(app, picture_insert_error(name, bytes.error()).message());
        return;
    }
    // Checked after the read, so an unreadable file is reported even when no tab is open; a
    // readable one is then dropped silently.
    Doc* doc = app.active_doc();
    if (doc == nullptr) return;
    if (auto done = insert_picture(*doc, name, std::move(*bytes)); !done) set_status(app, done.error().message());
}

}  // namespace quorvel
