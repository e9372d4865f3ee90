#pragma once
// The application record: the open tabs and everything the window shows around them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/open_file.h"
#include "doc/document.h"
#include "doc/ranges.h"
#include "gui/texture.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/process.h"
#include "updater/update_messages.h"

namespace quorvel {

class ShellContext;
class GlyphAtlas;
class LayoutAhead;

enum class PromptKind : uint8_t { CloseUnsaved, OverwriteLossy };

struct PendingPrompt {
    PromptKind kind = PromptKind::CloseUnsaved;
    uint64_t tab_id = 0;
    friend bool operator==(const PendingPrompt&, const PendingPrompt&) = default;
};

struct StatusMessage {
    std::string text;
    double time = 0.0;  // the shell's clock when it was set
};

struct FindState {
    std::string query;
    std::string replacement;
    std::optional<std::string> result;
    bool open = false;
    bool replace_mode = false;
    bool match_case = false;
    bool focus_request = false;
};

struct InsertTableDialog {
    size_t rows = 3;
    size_t columns = 3;
    friend bool operator==(const InsertTableDialog&, const InsertTableDialog&) = default;
};

struct CommentDialog {
    std::string author;
    std::string text;
    bool focus_request = false;
};

struct TableGridHover {
    size_t rows = 0;  // 0: no cell
    size_t columns = 0;
};

// The operating system's services the commands use; tests put fakes here.
struct AppServices {
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FileDialogs> file_dialogs;
    std::unique_ptr<ProcessLauncher> processes;
};

// The system's clipboard, file dialogs and process starter.
AppServices system_services();

struct App {
    std::optional<InsertTableDialog> insert_table_dialog;
    std::optional<PendingPrompt> prompt;
    std::optional<TextureId> about_icon;
    Receiver<UpdateMessage> update_rx;
    Sender<UpdateRequest> update_request_tx;
    std::vector<Doc> tabs;
    std::vector<std::string> recent_files;
    FindState find;
    std::vector<Notes> release_notes;
    std::string window_title;
    std::vector<Command> pending;
    std::optional<InternalClipboard> clipboard;
    std::optional<StatusMessage> status;
    std::optional<CommentDialog> comment_dialog;
    std::optional<std::string> update_info;
    UpdateStatus update_status = update_status::Idle{};
    size_t active = 0;
    uint64_t next_tab_id = 1;
    uint64_t untitled_count = 0;
    TableGridHover table_grid_hover;
    double now = 0.0;
    std::optional<Rgb> last_text_color = Rgb{0xC0, 0x00, 0x00};
    std::optional<Rgb> last_highlight = Rgb{0xFF, 0xFF, 0x00};
    bool closing = false;
    bool close_after_save = false;
    bool close_confirmed = false;
    bool comments_visible = true;
    bool about_open = false;
    bool updates_open = false;
    bool update_checking = false;
    bool update_banner_dismissed = false;
    bool installer_started = false;
    // The close request, shortcuts and zoom gesture ran this frame before ImGui's input.
    bool input_steps_done = false;
    // Command-line files still being read while the window shows; the start page waits for them.
    size_t files_on_the_way = 0;

    AppServices services;
    // The shell's clock (seconds, the scale of `now`); none: `now` stands for it.
    std::function<double()> clock;
    // Glyph images of the pages, drawn with the run's texture backend.
    std::shared_ptr<GlyphAtlas> glyph_atlas;
    // By tab id, a tab's first layout while another thread makes it, for its page editor.
    std::map<uint64_t, std::shared_ptr<LayoutAhead>> layouts_ahead;
    // The picture textures of closed tabs, for the next frame to destroy where the renderer is.
    std::vector<std::shared_ptr<TextureCache>> released_textures;
    // Asks the window for a frame from another thread (a picture decoded); made once.
    std::function<void()> repaint_from_threads;

    // The tab at `active`, or null when there is none.
    Doc* active_doc() { return active < tabs.size() ? &tabs[active] : nullptr; }
    const Doc* active_doc() const { return active < tabs.size() ? &tabs[active] : nullptr; }
};

// The look of the window, mapped onto ImGui's style.
void install_app_style();

// Builds the record once the window stands: style, fonts, recent files, update channels, then the
// command-line files (or one blank document).
// read gives the files' documents; load_document when it is empty.
std::unique_ptr<App> app_new(ShellContext& context, const std::vector<std::string>& files,
                             const DocumentReader& read = {});
// app_new for command-line files that are read while the window shows: no tab yet, and
// open_file_on_the_way opens each one as it is read.
std::unique_ptr<App> app_new_with_files_on_the_way(ShellContext& context, size_t files);
// The next command-line file is read: its tab opens (or its message shows); after the last one,
// the blank document when none opened.
void open_file_on_the_way(App& app, ShellContext& context, const std::string& path, Result<OpenedDocument> read);

// app_new without the style and the fonts, with given services and recent files.
// connect_updates runs once the record is filled, before the files open.
std::unique_ptr<App> app_new_with(AppServices services, std::vector<std::string> recent_files,
                                  const std::vector<std::string>& files = {},
                                  const std::function<void(App&)>& connect_updates = {},
                                  const DocumentReader& read = {});

void add_tab(App& app, DocContent content, std::optional<std::string> path, std::string title, bool plain_text,
             std::vector<DocWarning> warnings);
void new_untitled(App& app);
// A modified tab is made active and asks first; an index past the end does nothing.
void close_tab(App& app, size_t index);
// Removes the tab without asking; the index must be valid.
void close_tab_now(App& app, size_t index);
// The active index after the tab at `removed` went, with `left` tabs left.
size_t active_after_removal(size_t active, size_t removed, size_t left);
void set_status(App& app, std::string text);

// Reads and inserts a picture at the active tab's caret; failures become the status message.
void insert_picture_file(App& app, const std::string& path);

}  // namespace quorvel
