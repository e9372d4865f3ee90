/*
 * Shows GTK's file chooser for opening and saving, and holds the pattern and file name helpers it
 * needs, plus a scripted variant that records its requests. The three dialog methods of
 * GtkFileDialogs all go through run_chooser(), which builds the dialog, blocks until it is
 * answered, copies the chosen paths and destroys it. Each filter carries its extension as attached
 * data, which follow_chosen_filter() reads to rename the file when the user picks another type
 * while saving.
 */
#include "platform/file_dialogs.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "core/language.h"
#include "platform/c_string.h"
#include "platform/gtk_session.h"

namespace quorvel {

std::string case_insensitive_glob(std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
        // Only ASCII letters have two cases here. Digits, punctuation and the bytes of multi-byte
        // UTF-8 characters have lower equal to upper and pass through unchanged, so "*.mp3"
        // becomes "*.[mM][pP]3".
        char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        if (lower != upper) {
            out += '[';
            out += lower;
            out += upper;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> filter_extension(const FileFilter& filter) {
    if (filter.patterns.empty()) return std::nullopt;
    const std::string& first = filter.patterns.front();
    // Only the first pattern counts, and it needs at least one character after "*.".
    if (first.size() < 3 || !first.starts_with("*.")) return std::nullopt;
    const std::string_view ext = std::string_view(first).substr(2);
    // The rest has to be one literal extension: "*.doc?" is still a pattern and "*.tar.gz" holds a
    // second full stop, so both give none.
    if (ext.find_first_of("*?[]/.") != std::string_view::npos) return std::nullopt;
    return std::string(ext);
}

std::string name_with_extension(std::string_view name, std::string_view extension) {
    const size_t dot = name.rfind('.');
    // Only the part after the last full stop is replaced: with "txt", "a.tar.gz" becomes
    // "a.tar.txt". A full stop at position 0 is not an extension, so ".notes" becomes
    // ".notes.txt".
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    std::string out(stem);
    out += '.';
    out += extension;
    return out;
}

std::optional<std::filesystem::path> FakeFileDialogs::open_file(const FileDialogOptions& options) {
    // Recorded before the answer is looked at, so cancelled dialogs are in the list as well.
    requests.push_back({Kind::OpenFile, options, {}});
    if (answer.empty()) return std::nullopt;
    return answer.front();
}

std::vector<std::filesystem::path> FakeFileDialogs::open_files(const FileDialogOptions& options) {
    requests.push_back({Kind::OpenFiles, options, {}});
    return answer;
}

std::optional<std::filesystem::path> FakeFileDialogs::save_file(const FileDialogOptions& options,
                                                               std::string_view suggested_name) {
    requests.push_back({Kind::SaveFile, options, std::string(suggested_name)});
    if (answer.empty()) return std::nullopt;
    return answer.front();
}

namespace {

enum class Mode { OpenOne, OpenMany, Save };

constexpr const char* kExtensionKey = "quorvel-extension";

// The name in the save dialog follows the type chosen below it.
void follow_chosen_filter(GObject* object, GParamSpec*, gpointer) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    if (filter == nullptr) return;
    // Null for a filter such as "*", which has no single extension; the typed name then stays as
    // it is.
    const auto* extension = static_cast<const char*>(g_object_get_data(G_OBJECT(filter), kExtensionKey));
    if (extension == nullptr) return;
    gchar* current = gtk_file_chooser_get_current_name(chooser);
    if (current == nullptr) return;
    // GTK gives a newly allocated string, so it is copied and freed before the early return below.
    const std::string name(current);
    g_free(current);
    if (name.empty()) return;
    const std::string renamed = name_with_extension(name, extension);
    if (renamed != name) gtk_file_chooser_set_current_name(chooser, renamed.c_str());
}

// The chooser takes the keyboard once it shows, also where no window manager hands it over.
gboolean take_keyboard(GtkWidget* dialog, GdkEvent*, gpointer) {
    gtk_window_present(GTK_WINDOW(dialog));
    // FALSE lets GTK's other handlers for the event run as well.
    return FALSE;
}

// Keeps the dialog above the window it belongs to, which is not one of GTK's own.
GdkWindow* attach_to_parent(GtkWidget* dialog, uint64_t parent) {
    if (parent == 0) return nullptr;
    GdkDisplay* display = gtk_widget_get_display(dialog);
    if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(parent));
    if (foreign == nullptr) return nullptr;
    // The dialog has no GdkWindow until it is realized, and the link to the parent needs one
    // before the dialog is shown.
    gtk_widget_realize(dialog);
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
    // The caller owns this reference and has to release it; null means that no link was made.
    return foreign;
}

// Blocks in a nested GTK loop until the user answers. Cancelling, closing the dialog and having no
// display all give an empty list, so callers cannot tell them apart.
std::vector<std::filesystem::path> run_chooser(Mode mode, const FileDialogOptions& options,
                                               std::string_view suggested_name, uint64_t parent) {
    if (!ensure_gtk()) return {};
    const bool save = mode == Mode::Save;
    std::string title = without_nul(options.title);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        tr("_Cancel", "_Batal"), GTK_RESPONSE_CANCEL, save ? tr("_Save", "_Simpan") : tr("_Open", "_Buka"),
        GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) return {};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The result is read as file names, which only local files have.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, mode == Mode::OpenMany);
    for (const FileFilter& filter : options.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, without_nul(filter.name).c_str());
        for (const std::string& pattern : filter.patterns)
            gtk_file_filter_add_pattern(gtk_filter, case_insensitive_glob(without_nul(pattern)).c_str());
        if (const auto extension = filter_extension(filter)) {
            // The filter gets its own copy of the extension, since the local string ends with this
            // block; g_free runs when the filter is destroyed.
            g_object_set_data_full(G_OBJECT(gtk_filter), kExtensionKey, g_strdup(extension->c_str()), g_free);
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the reference
    }
    if (options.start_folder)
        gtk_file_chooser_set_current_folder(chooser, without_nul(options.start_folder->native()).c_str());
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, without_nul(suggested_name).c_str());
        // Connected after the filters and the name are in place, so that filling them in does not
        // rename the suggested file; only a later change of type does.
        g_signal_connect(chooser, "notify::filter", G_CALLBACK(follow_chosen_filter), nullptr);
    }
    GdkWindow* owner = attach_to_parent(dialog, parent);
    g_signal_connect(dialog, "map-event", G_CALLBACK(take_keyboard), nullptr);

    std::vector<std::filesystem::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // Both the list and the strings in it belong to us: each string is freed once its path is
        // copied, and the list after the loop.
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = names; item; item = item->next) {
            chosen.emplace_back(static_cast<const char*>(item->data));
            g_free(item->data);
        }
        g_slist_free(names);
    }
    gtk_widget_destroy(dialog);
    // Released only after the dialog that refers to it is gone.
    if (owner != nullptr) g_object_unref(owner);
    // Let the dialog's window actually disappear before the caller goes on.
    pump_gtk_events();
    if (mode != Mode::OpenMany && chosen.size() > 1) chosen.resize(1);
    return chosen;
}

class GtkFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> open_file(const FileDialogOptions& options) override {
        auto chosen = run_chooser(Mode::OpenOne, options, {}, parent_);
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    }
    std::vector<std::filesystem::path> open_files(const FileDialogOptions& options) override {
        return run_chooser(Mode::OpenMany, options, {}, parent_);
    }
    std::optional<std::filesystem::path> save_file(const FileDialogOptions& options,
                                                  std::string_view suggested_name) override {
        auto chosen = run_chooser(Mode::Save, options, suggested_name, parent_);
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    }
    void set_parent_window(uint64_t x11_window) override { parent_ = x11_window; }

private:
    // X11 id passed to each dialog when it opens, so a change affects later dialogs only; 0 leaves
    // them without a parent.
    uint64_t parent_ = 0;
};

}  // namespace

std::unique_ptr<FileDialogs> make_system_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

}  // namespace quorvel
