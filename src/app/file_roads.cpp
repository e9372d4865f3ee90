#include "app/file_roads.h"

#include "app/file_paths.h"
#include "app/open_file.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "core/memory_return.h"

#include <new>

namespace quorvel {

void open_path(App& app, const std::string& path, const DocumentReader& read) {
    // Running out of memory fails this open only: whatever was read goes with the exception,
    // and the tabs are as they were.
    std::shared_ptr<LayoutAhead> ahead;
    try {
        // The same file under another name (a link, "..") must not get a second tab, whose save
        // would silently undo the first one's.
        for (size_t i = 0; i < app.tabs.size(); ++i) {
            if (app.tabs[i].path && same_file(*app.tabs[i].path, path)) {
                app.active = i;
                return;
            }
        }
        auto opened = read ? read(path) : load_document(path);
        if (!opened) {
            set_status(app, opened.error().message());
            return;
        }
        ahead = std::move(opened->layout_ahead);
        add_tab(app, std::move(opened->content), std::move(opened->path), std::move(opened->title),
                opened->plain_text, std::move(opened->warnings));
    } catch (const std::bad_alloc&) {
        set_status(app, out_of_memory_open_error(display_file_name(path)).message());
        return;
    }
    // The tab is open; a layout made elsewhere that cannot be kept is made here instead, and a
    // recent list that could not be saved is no reason to say otherwise.
    try {
        if (ahead) app.layouts_ahead[app.tabs[app.active].tab_id] = std::move(ahead);
    } catch (const std::bad_alloc&) {
    }
    try {
        add_recent_file(app.recent_files, path);
    } catch (const std::bad_alloc&) {
    }
}

void drop_tab_without_layout(App& app, size_t index) {
    if (index >= app.tabs.size()) return;
    std::string message = out_of_memory_open_error(app.tabs[index].title).message();
    close_tab_now(app, index);
    set_status(app, std::move(message));
}

void open_dialog(App& app) {
    if (!app.services.file_dialogs) return;
    const Doc* doc = app.active_doc();
    const auto chosen = app.services.file_dialogs->open_files(open_dialog_options(doc ? doc->path : std::nullopt));
    for (const auto& file : chosen) open_path(app, file.string());
}

bool save_to_path(App& app, size_t index, const std::string& path, bool as_text) {
    if (index >= app.tabs.size()) return false;
    Doc& doc = app.tabs[index];
    const uint64_t revision = doc.content.revision;
    SaveOutcome outcome = save_content_to_path(doc.content, path, as_text);
    // The package was built in memory, partly on the compression workers' heaps.
    give_back_memory_soon();
    if (outcome.saved) doc.saved_revision = revision;
    set_status(app, std::move(outcome.status));
    return outcome.saved;
}

bool save_command(App& app, size_t index) {
    if (index >= app.tabs.size()) return false;
    Doc& doc = app.tabs[index];
    if (!doc.path) return save_as_dialog(app, index);
    if (!doc.plain_text && !doc.warnings.empty() && !doc.lossy_save_confirmed) {
        // Nothing is written yet. The prompt holds the tab's id rather than its index, which may
        // mean another tab by the time it is answered.
        app.prompt = PendingPrompt{PromptKind::OverwriteLossy, doc.tab_id};
        return false;
    }
    const std::string path = *doc.path;
    return save_to_path(app, index, path, doc.plain_text);
}

bool save_as_dialog(App& app, size_t index) {
    if (index >= app.tabs.size() || !app.services.file_dialogs) return false;
    const std::string title = app.tabs[index].title;
    const std::optional<std::string> tab_path = app.tabs[index].path;
    auto target = choose_save_as_target(*app.services.file_dialogs, title, tab_path);
    if (!target) return false;
    // Path, title and format change only after the write succeeded, so a failed save leaves the
    // tab tied to its old file.
    if (!save_to_path(app, index, target->path, target->as_text)) return false;
    Doc& doc = app.tabs[index];
    doc.path = target->path;
    doc.title = display_file_name(target->path);
    doc.plain_text = target->as_text;
    // With no warnings left, the next save_command writes without asking.
    doc.warnings.clear();
    add_recent_file(app.recent_files, target->path);
    return true;
}

}  // namespace quorvel
