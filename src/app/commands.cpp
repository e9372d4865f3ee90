/*
 * Dispatches a queued command by its type. run_command first asks needs_active_tab: kinds listed
 * in kNeedsTab go to run_on_doc with the active document, the rest are handled in run_command's
 * own visitor. Both visitors end in a catch-all that does nothing, so a new kind needs a handler
 * in the visitor that matches its place in or out of kNeedsTab, or it is silently dropped. The
 * find helpers share app.find and report a failed search there, while other helpers use the status
 * message.
 */
#include "app/commands.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/date_number_text.h"
#include "app/file_paths.h"
#include "app/file_roads.h"
#include "app/settings.h"
#include "core/unicode.h"
#include "doc/char_format_ops.h"
#include "doc/comments.h"
#include "doc/editing.h"
#include "doc/find.h"
#include "doc/paragraph_ops.h"
#include "doc/ranges.h"
#include "doc/tables.h"
#include "doc/undo.h"
#include "docx/clipboard_actions.h"
#include "gui/shell.h"

namespace quorvel {
namespace {

// Merges a set of lambdas into one visitor by inheriting their call operators. A lambda naming the
// exact type wins over the generic auto& one, because a non-template is preferred when both match
// equally well.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Kinds that act on the active tab and do nothing without one.
template <class T>
constexpr bool kNeedsTab =
    std::is_same_v<T, cmd::Undo> || std::is_same_v<T, cmd::Redo> || std::is_same_v<T, cmd::Cut> ||
    std::is_same_v<T, cmd::Copy> || std::is_same_v<T, cmd::Paste> || std::is_same_v<T, cmd::SelectAll> ||
    std::is_same_v<T, cmd::ToggleCharStyle> || std::is_same_v<T, cmd::ClearFormatting> ||
    std::is_same_v<T, cmd::SetFont> || std::is_same_v<T, cmd::SetFontSize> || std::is_same_v<T, cmd::StepFontSize> ||
    std::is_same_v<T, cmd::SetTextColor> || std::is_same_v<T, cmd::SetHighlight> ||
    std::is_same_v<T, cmd::SetAlignment> || std::is_same_v<T, cmd::SetListKind> ||
    std::is_same_v<T, cmd::ChangeIndent> || std::is_same_v<T, cmd::SetLineSpacing> ||
    std::is_same_v<T, cmd::SetParagraphStyle> || std::is_same_v<T, cmd::InsertPageBreak> ||
    std::is_same_v<T, cmd::InsertDate> || std::is_same_v<T, cmd::InsertTable> ||
    std::is_same_v<T, cmd::ShowCommentDialog> || std::is_same_v<T, cmd::AddComment> ||
    std::is_same_v<T, cmd::SelectComment> || std::is_same_v<T, cmd::DeleteComment> ||
    std::is_same_v<T, cmd::EditTable> || std::is_same_v<T, cmd::SetPaperSize> ||
    std::is_same_v<T, cmd::SetOrientation> || std::is_same_v<T, cmd::SetMargins> || std::is_same_v<T, cmd::ZoomIn> ||
    std::is_same_v<T, cmd::ZoomOut> || std::is_same_v<T, cmd::SetZoom> || std::is_same_v<T, cmd::ZoomToPageWidth>;

void show_comment_hint(App& app) {
    set_status(app, tr("Select the text to comment on (or put the caret in a word), and write the comment.",
                       "Pilih teks yang dikomentari (atau letakkan kursor di sebuah kata), lalu tulis komentarnya."));
}

// Takes a selection inside one paragraph as the new query; with no selection, or one across
// paragraphs, the previous query stays and can be searched again.
void open_find(App& app, bool replace) {
    FindState& find = app.find;
    find.open = true;
    find.replace_mode = replace;
    find.focus_request = true;
    find.result.reset();
    const Doc* doc = app.active_doc();
    if (doc != nullptr && doc->anchor.paragraph == doc->caret.paragraph && doc->anchor.offset != doc->caret.offset) {
        find.query = range_text(doc->content, doc->selection_start(), doc->selection_end());
    }
}

// With an empty query there is nothing to search for, so the find window opens instead. Having no
// tab ends in the same not-found line as a failed search.
void find_again(App& app, bool forward) {
    FindState& find = app.find;
    if (find.query.empty()) {
        open_find(app, false);
        return;
    }
    Doc* doc = app.active_doc();
    if (doc != nullptr && find_next(*doc, find.query, find.match_case, forward)) {
        find.result.reset();
        return;
    }
    // tr picks the text at run time, so fmt cannot check it while compiling: both translations
    // have to keep valid placeholders, or formatting throws.
    find.result = fmt::format(fmt::runtime(tr("\"{}\" not found.", "\"{}\" tidak ditemukan.")), find.query);
}

void open_recent(App& app, size_t index) {
    if (index >= app.recent_files.size()) return;
    // A copy, not a reference: forget_recent_file is handed the list that holds this string, and
    // the path is still needed for the message afterwards.
    const std::string path = app.recent_files[index];
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A status error and a directory count as gone just as a missing file does, and lead to the
    // entry being dropped. The error_code form reports file system errors without throwing.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        open_path(app, path);
        return;
    }
    forget_recent_file(app.recent_files, path);
    save_recent_files(app.recent_files);
    set_status(app, fmt::format(fmt::runtime(tr("{} no longer exists.", "{} sudah tidak ada.")), display_path(path)));
}

void insert_picture_command(App& app) {
    if (!app.services.file_dialogs) return;
    FileDialogOptions options;
    options.title = tr("Insert picture", "Sisipkan gambar");
    options.filters.push_back(
        FileFilter{tr("Pictures", "Gambar"), {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.tif", "*.tiff"}});
    const auto chosen = app.services.file_dialogs->open_file(options);
    if (chosen) insert_picture_file(app, chosen->string());
}

std::string suggested_author() {
    // Trimming serves only the test: a name of white space alone is passed over, any other is
    // returned exactly as stored.
    if (auto stored = stored_author(); stored && !trim_white_space(*stored).empty()) return *stored;
    if (const char* name = std::getenv("USERNAME")) return name;
    // Linux has no USERNAME as a rule; its own name for the account is USER.
    if (const char* name = std::getenv("USER")) return name;
    return {};
}

void check_for_updates(App& app) {
    app.updates_open = true;
    // Outside the idle state the window still opens, but no request is sent and the earlier info
    // text stays.
    if (!is_idle(app.update_status)) return;
    app.update_checking = true;
    app.update_info.reset();
    // Nobody answers when the update thread never started (QUORVEL_NO_UPDATE): stop waiting.
    if (!app.update_request_tx.send(UpdateRequest{})) app.update_checking = false;
}

// A square page counts as portrait, in line with SetPaperSize, which takes only width > height as
// landscape.
bool is_portrait(const PageSetup& page) { return page.height >= page.width; }

// doc is an element of app.tabs, so a handler here must not add or remove tabs: that could leave
// the reference dangling for the rest of the handler.
void run_on_doc(App& app, Doc& doc, Command& command) {
    std::visit(
        Overloaded{
            [&](cmd::Undo&) { undo(doc); },
            [&](cmd::Redo&) { redo(doc); },
            [&](cmd::Cut&) {
                if (app.services.clipboard) cut(doc, app.clipboard, *app.services.clipboard);
            },
            [&](cmd::Copy&) {
                if (!app.services.clipboard) return;
                // True means the copy failed, so the message is set on true, not on success.
                if (copy_selection(app.clipboard, doc, *app.services.clipboard)) {
                    set_status(app, tr("The clipboard is busy — try again.", "Papan klip sedang dipakai — coba lagi."));
                }
            },
            [&](cmd::Paste&) {
                if (app.services.clipboard) paste(doc, app.clipboard, *app.services.clipboard);
            },
            [&](cmd::SelectAll&) { select_all(doc); },
            [&](cmd::ToggleCharStyle& c) {
                switch (c.style) {
                    case 0: toggle_bold(doc); break;
                    case 1: toggle_italic(doc); break;
                    case 2: toggle_underline(doc); break;
                    case 3: toggle_strike(doc); break;
                    default: break;
                }
            },
            [&](cmd::ClearFormatting&) { apply_char_format(doc, clear_char_formatting()); },
            [&](cmd::SetFont& c) { set_font(doc, c.name); },
            [&](cmd::SetFontSize& c) {
                if (std::isfinite(c.points)) set_font_size(doc, c.points);
            },
            [&](cmd::StepFontSize& c) { step_font_size(doc, c.larger); },
            [&](cmd::SetTextColor& c) {
                apply_char_format(doc, set_char_color(c.color));
                // Only a real colour is remembered; none is applied to the text but leaves
                // last_text_color as it was.
                if (c.color) app.last_text_color = c.color;
            },
            [&](cmd::SetHighlight& c) {
                apply_char_format(doc, set_char_highlight(c.color));
                if (c.color) app.last_highlight = c.color;
            },
            [&](cmd::SetAlignment& c) { set_alignment(doc, c.value); },
            [&](cmd::SetListKind& c) { set_list_kind(doc, c.value); },
            [&](cmd::ChangeIndent& c) { change_list_level(doc, c.increase); },
            [&](cmd::SetLineSpacing& c) {
                // Capping comes before the cast: 40000 becomes 32767, where a bare cast to int16_t
                // would give -25536.
                set_line_spacing(doc, static_cast<int16_t>(std::min<uint16_t>(c.value, INT16_MAX)));
            },
            [&](cmd::SetParagraphStyle& c) { set_paragraph_style(doc, c.value); },
            [&](cmd::InsertPageBreak&) { insert_page_break(doc); },
            [&](cmd::InsertDate&) { type_text(doc, today_text()); },
            [&](cmd::InsertTable& c) { insert_table(doc, app, c.rows, c.columns); },
            [&](cmd::ShowCommentDialog&) { app.comment_dialog = CommentDialog{suggested_author(), std::string(), true}; },
            [&](cmd::AddComment& c) {
                // The author is stored and the comments are shown only after the comment was
                // added; a refused one leaves both alone and shows the hint.
                if (add_comment(doc, c.author, c.text)) {
                    save_author(c.author);
                    app.comments_visible = true;
                } else {
                    show_comment_hint(app);
                }
            },
            [&](cmd::SelectComment& c) { select_comment(doc, c.id); },
            [&](cmd::DeleteComment& c) { delete_comment(doc, c.id); },
            [&](cmd::EditTable& c) { table_edit(doc, c.op); },
            [&](cmd::SetPaperSize& c) {
                PageSetup page = doc.content.page_setup;
                // Read before the sides are overwritten, so the page keeps its orientation: 12240
                // x 15840 applied to a landscape page gives width 15840 and height 12240.
                const bool landscape = page.width > page.height;
                page.width = landscape ? c.height : c.width;
                page.height = landscape ? c.width : c.height;
                set_page_setup(doc, page);
            },
            [&](cmd::SetOrientation& c) {
                PageSetup page = doc.content.page_setup;
                // Equal flags mean the page is not in the wanted orientation: portrait true with
                // landscape true, or both false, swaps the sides. Asking for the present
                // orientation leaves the sizes unchanged.
                if (is_portrait(page) == c.landscape) std::swap(page.width, page.height);
                set_page_setup(doc, page);
            },
            [&](cmd::SetMargins& c) {
                PageSetup page = doc.content.page_setup;
                page.top = page.right = page.bottom = page.left = c.margin;
                set_page_setup(doc, page);
            },
            [&](cmd::ZoomIn&) { step_zoom(doc, true); },
            [&](cmd::ZoomOut&) { step_zoom(doc, false); },
            [&](cmd::SetZoom& c) {
                // A zoom that is not a number would poison every later layout.
                if (!std::isfinite(c.zoom)) return;
                // Out-of-range values are pulled in and the rest rounded to whole percents: 9
                // becomes 4, 1.2345 becomes 1.23.
                doc.zoom = static_cast<float>(std::round(std::clamp(static_cast<double>(c.zoom), 0.25, 4.0) * 100.0) / 100.0);
                doc.scroll_to_caret = true;
            },
            [&](cmd::ZoomToPageWidth&) { zoom_to_fit_width(doc); },
            [](auto&) {},
        },
        command);
}

}  // namespace

bool needs_active_tab(const Command& command) {
    // decay_t strips the const reference that the visitor sees; kNeedsTab compares exact types and
    // would be false for every kind without it.
    return std::visit([](const auto& c) { return kNeedsTab<std::decay_t<decltype(c)>>; }, command);
}

void open_url(ProcessLauncher& launcher, std::string_view url) { (void)launcher.open_url(url); }

void open_url(App& app, std::string_view url) {
    if (app.services.processes) open_url(*app.services.processes, url);
}

// Takes the command by value, so it stays intact even if the queue it came from changes while it
// runs.
void run_command(App& app, ShellContext& context, Command command) {
    if (needs_active_tab(command)) {
        Doc* doc = app.active_doc();
        if (doc == nullptr) {
            // AddComment is the one kind that answers when there is no tab; the others in its
            // group return without a trace.
            if (std::holds_alternative<cmd::AddComment>(command)) show_comment_hint(app);
            return;
        }
        run_on_doc(app, *doc, command);
        return;
    }
    std::visit(Overloaded{
                   [&](cmd::NewDocument&) { new_untitled(app); },
                   [&](cmd::OpenDocument&) { open_dialog(app); },
                   [&](cmd::OpenRecent& c) { open_recent(app, c.index); },
                   [&](cmd::Save&) { save_command(app, app.active); },
                   [&](cmd::SaveAs&) { save_as_dialog(app, app.active); },
                   [&](cmd::CloseTab&) { close_tab(app, app.active); },
                   [&](cmd::Exit&) { context.request_close(); },
                   [&](cmd::Find&) { open_find(app, false); },
                   [&](cmd::Replace&) { open_find(app, true); },
                   [&](cmd::FindNext&) { find_again(app, true); },
                   [&](cmd::FindPrevious&) { find_again(app, false); },
                   [&](cmd::ShowInsertTableDialog&) { app.insert_table_dialog = InsertTableDialog{3, 3}; },
                   [&](cmd::InsertPicture&) { insert_picture_command(app); },
                   [&](cmd::ToggleCommentsPanel&) { app.comments_visible = !app.comments_visible; },
                   [&](cmd::SetLanguage& c) {
                       set_ui_language(c.language);
                       save_language(c.language);
                   },
                   [&](cmd::CheckForUpdates&) { check_for_updates(app); },
                   [&](cmd::OpenWebsite&) { open_url(app, kProductPageUrl); },
                   [&](cmd::ShowAbout&) { app.about_open = true; },
                   [&](cmd::ActivateTab& c) {
                       // An index past the end is ignored, which leaves the active tab as it was.
                       if (c.index < app.tabs.size()) app.active = c.index;
                   },
                   [&](cmd::NextTab&) {
                       // Wraps round: with 3 tabs, active 2 goes to 0. The empty check also keeps
                       // the modulo from dividing by zero.
                       if (!app.tabs.empty()) app.active = (app.active + 1) % app.tabs.size();
                   },
                   [](auto&) {},
               },
               command);
}

}  // namespace quorvel
