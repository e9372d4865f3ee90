/*
 * Tests the file dialogs through their pure helpers for patterns and names, through a scripted
 * fake, and through the real GTK chooser. A real dialog blocks inside save_file, so the smoke
 * tests install a timer beforehand that runs in the dialog's own loop, looks at the chooser and
 * accepts it. The timer callbacks are plain function pointers without captures, so they hand their
 * findings back through static variables, which the test compares after save_file returns.
 */
#include "platform/file_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// After gtest: Xlib's macros (None, Bool, Status) clash with names in gtest's headers.
#include <gdk/gdkx.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/gtk_session.h"

using namespace quorvel;

namespace {

// Only the presence of a variable counts, so one that is set but empty is taken as a display too.
bool has_display() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Title, filters and starting folder, in that order. The fake's test relies on the first filter
// having five patterns.
FileDialogOptions document_options() {
    return {"Open document",
            {{"Documents", {"*.docx", "*.docm", "*.dotx", "*.txt", "*.md"}}, {"All files", {"*"}}},
            std::nullopt};
}

}  // namespace

TEST(FileDialogs, GlobsIgnoreCase) {
    struct Case {
        std::string_view pattern, glob;
    };
    // Each letter becomes a bracket pair with the lower case first, whatever case it had. Stars,
    // dots and digits stay: "*.7z" turns into "*.7[zZ]".
    const Case cases[] = {
        {"*.docx", "*.[dD][oO][cC][xX]"},
        {"*.TIF", "*.[tT][iI][fF]"},
        {"*", "*"},
        {"*.7z", "*.7[zZ]"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(case_insensitive_glob(c.pattern), c.glob);
}

TEST(FileDialogs, FakeRecordsRequestsAndAnswersFromScript) {
    FakeFileDialogs fake;
    // With no answer scripted the fake behaves like a cancelled dialog: no path, or an empty list.
    EXPECT_FALSE(fake.open_file(document_options()));
    EXPECT_TRUE(fake.open_files(document_options()).empty());
    fake.answer = {"/tmp/a.docx", "/tmp/b.txt"};
    EXPECT_EQ(fake.open_files(document_options()).size(), 2u);
    // A request for a single path takes the first scripted answer, although two are present.
    EXPECT_EQ(fake.save_file(document_options(), "Document 1.docx").value_or(""), "/tmp/a.docx");
    // Two calls before the script was set and two after it make four, so requests without an
    // answer are recorded as well. The save request is the last one, at index 3.
    ASSERT_EQ(fake.requests.size(), 4u);
    EXPECT_EQ(fake.requests[3].kind, FakeFileDialogs::Kind::SaveFile);
    EXPECT_EQ(fake.requests[3].suggested_name, "Document 1.docx");
    EXPECT_EQ(fake.requests[0].options.filters[0].patterns.size(), 5u);
}

TEST(FileDialogs, NothingWithoutDisplay) {
    if (has_display()) GTEST_SKIP() << "a display is present";
    auto dialogs = make_system_file_dialogs();
    EXPECT_FALSE(dialogs->open_file(document_options()));
    EXPECT_TRUE(dialogs->open_files(document_options()).empty());
    EXPECT_FALSE(dialogs->save_file(document_options(), "x.docx"));
}

TEST(FileDialogsSmoke, SaveDialogReturnsTheTypedName) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs DISPLAY";
    // This has to come before GTK first uses its settings. The final 0 keeps a value that is
    // already set.
    setenv("GSETTINGS_BACKEND", "memory", 0);  // the chooser's own settings stay in the test
    ASSERT_TRUE(ensure_gtk());
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    auto folder = std::filesystem::temp_directory_path() / ("quorvel-dialog-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Accept the dialog from inside its own modal loop, as a user pressing Save would.
    static std::string filters_seen;
    // The string is static, so a repeated run in the same process would otherwise still hold the
    // earlier run's text.
    filters_seen.clear();
    // Installed before save_file, which does not return until the dialog is answered. The callback
    // comes back every 300 ms until it has found a chooser.
    g_timeout_add(300, [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        bool found = false;
        for (GList* w = windows; w; w = w->next) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data)) continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(w->data);
            GSList* filters = gtk_file_chooser_list_filters(chooser);
            for (GSList* f = filters; f; f = f->next) {
                GtkFileFilterInfo info{};
                // The flag tells GTK which fields of info are filled in. The name is in capitals
                // to show that the "*.docx" filter matches regardless of case.
                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                info.display_name = "REPORT.DOCX";
                filters_seen += gtk_file_filter_get_name(GTK_FILE_FILTER(f->data));
                filters_seen += gtk_file_filter_filter(GTK_FILE_FILTER(f->data), &info) ? "+" : "-";
            }
            // This frees only the list cells. The filters themselves still belong to the chooser.
            g_slist_free(filters);
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_ACCEPT);
            found = true;
        }
        g_list_free(windows);
        // Removing the timer after the first find keeps it from answering a second time and from
        // adding to filters_seen again.
        return found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, nullptr);
    FileDialogOptions options{"Save as", {{"Word document", {"*.docx"}}, {"Plain text", {"*.txt"}}}, folder};
    auto dialogs = make_system_file_dialogs();
    auto chosen = dialogs->save_file(options, "Document 1.docx");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder / "Document 1.docx");
    // REPORT.DOCX passes the Word filter and fails the text one, which gives a plus after the
    // first name and a minus after the second.
    EXPECT_EQ(filters_seen, "Word document+Plain text-");
    std::filesystem::remove_all(folder);
}

TEST(FileDialogs, NamesTakeTheChosenTypesExtension) {
    // The first pattern decides, so "*.txt" wins over "*.md". A bare star, a double extension such
    // as "*.tar.gz" and an empty list give no extension.
    EXPECT_EQ(filter_extension({"Word document", {"*.docx"}}), "docx");
    EXPECT_EQ(filter_extension({"Documents", {"*.txt", "*.md"}}), "txt");
    EXPECT_EQ(filter_extension({"All files", {"*"}}), std::nullopt);
    EXPECT_EQ(filter_extension({"Odd", {"*.tar.gz"}}), std::nullopt);
    EXPECT_EQ(filter_extension({"None", {}}), std::nullopt);
    // Only the part after the last dot is replaced, so "a.b.docx" gives "a.b.txt". A leading dot
    // does not start an extension, hence ".profile.txt", and "report.TXT" still gets the filter's
    // lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"Document 1.docx", "Document 1.txt"}, {"notes", "notes.txt"},         {".profile", ".profile.txt"},
        {"a.b.docx", "a.b.txt"},               {"report.TXT", "report.txt"},
    };
    for (const auto& [name, renamed] : cases) EXPECT_EQ(name_with_extension(name, "txt"), renamed) << name;
}

// The real chooser, answered from inside its own modal loop as a user would: the type list
// changes the name's extension both ways, and the dialog stays above the window it belongs to.
TEST(FileDialogsSmoke, SaveDialogFollowsTheChosenTypeAndBelongsToItsWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs DISPLAY";
    setenv("GSETTINGS_BACKEND", "memory", 0);
    ASSERT_TRUE(ensure_gtk());
    auto folder = std::filesystem::temp_directory_path() / ("quorvel-dialog-type-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Realizing creates the X window, and with it the id needed below, without showing it on the
    // screen.
    gtk_widget_realize(owner);
    const Window owner_id = gdk_x11_window_get_xid(gtk_widget_get_window(owner));

    struct Seen {
        std::vector<std::string> names;
        Window transient_for = 0;
    };
    static Seen seen;
    seen = {};
    g_timeout_add(300, [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        bool found = false;
        for (GList* w = windows; w; w = w->next) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data)) continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(w->data);
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->data));
            // Asks the X server for the owner recorded on the dialog's window, which is what a
            // window manager goes by.
            XGetTransientForHint(gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk)), gdk_x11_window_get_xid(gdk),
                                 &seen.transient_for);
            GSList* filters = gtk_file_chooser_list_filters(chooser);
            auto note_name = [&] {
                // GTK returns a newly allocated string here, so it is copied into names and then
                // freed.
                gchar* name = gtk_file_chooser_get_current_name(chooser);
                seen.names.emplace_back(name != nullptr ? name : "");
                g_free(name);
            };
            // Filters are listed in the order of the options: 0 is Word, 1 is plain text. The name
            // starts as .docx, so going 1, 0, 1 changes it at every step and shows both
            // directions.
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, 1)));
            note_name();
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, 0)));
            note_name();
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, 1)));
            note_name();
            g_slist_free(filters);
            // Accepted while the text filter is chosen, so the path returned must end in .txt
            // although the suggested name ended in .docx.
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_ACCEPT);
            found = true;
        }
        g_list_free(windows);
        return found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, nullptr);
    FileDialogOptions options{"Save as", {{"Word document", {"*.docx"}}, {"Plain text", {"*.txt"}}}, folder};
    auto dialogs = make_system_file_dialogs();
    // The owner must be known before save_file, since the dialog is created and answered within
    // that call.
    dialogs->set_parent_window(owner_id);
    auto chosen = dialogs->save_file(options, "Document 1.docx");
    // Destroyed before the assertion, which would leave the test at once on failure and keep the
    // window alive.
    gtk_widget_destroy(owner);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder / "Document 1.txt");
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Document 1.txt", "Document 1.docx", "Document 1.txt"}));
    EXPECT_EQ(seen.transient_for, owner_id);
    std::filesystem::remove_all(folder);
}
