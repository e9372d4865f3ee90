#include "platform/file_dialogs.h"

#include <gtk/gtk.h>

#include <memory>

#include "core/language.h"
#include "platform/c_string.h"
#include "platform/gtk_session.h"

namespace quorvel {

std::string case_insensitive_glob(std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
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

std::optional<std::filesystem::path> FakeFileDialogs::open_file(const FileDialogOptions& options) {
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

std::vector<std::filesystem::path> run_chooser(Mode mode, const FileDialogOptions& options,
                                               std::string_view suggested_name) {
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
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, mode == Mode::OpenMany);
    for (const FileFilter& filter : options.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, without_nul(filter.name).c_str());
        for (const std::string& pattern : filter.patterns)
            gtk_file_filter_add_pattern(gtk_filter, case_insensitive_glob(without_nul(pattern)).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the reference
    }
    if (options.start_folder)
        gtk_file_chooser_set_current_folder(chooser, without_nul(options.start_folder->native()).c_str());
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, without_nul(suggested_name).c_str());
    }

    std::vector<std::filesystem::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = names; item; item = item->next) {
            chosen.emplace_back(static_cast<const char*>(item->data));
            g_free(item->data);
        }
        g_slist_free(names);
    }
    gtk_widget_destroy(dialog);
    // Let the dialog's window actually disappear before the caller goes on.
    pump_gtk_events();
    if (mode != Mode::OpenMany && chosen.size() > 1) chosen.resize(1);
    return chosen;
}

class GtkFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> open_file(const FileDialogOptions& options) override {
        auto chosen = run_chooser(Mode::OpenOne, options, {});
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    }
    std::vector<std::filesystem::path> open_files(const FileDialogOptions& options) override {
        return run_chooser(Mode::OpenMany, options, {});
    }
    std::optional<std::filesystem::path> save_file(const FileDialogOptions& options,
                                                  std::string_view suggested_name) override {
        auto chosen = run_chooser(Mode::Save, options, suggested_name);
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    }
};

}  // namespace

std::unique_ptr<FileDialogs> make_system_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

}  // namespace quorvel
