#include "platform/message_box.h"

#include <SDL.h>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/utf8.h"
#include "platform/c_string.h"
#include "platform/gtk_session.h"

namespace quorvel {
namespace {

// GTK belongs to the main thread (the GUI thread): a report from any other thread must not
// touch it while the window's loop may be running GTK too.
bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

bool display_named() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// GTK's error dialog; false when GTK cannot be used here, so that another box is tried.
bool show_gtk_error(const std::string& title, const std::string& text) {
    // Without a display GTK is not even started: a failed start would stay failed for the
    // clipboard and the file dialogs of this process.
    if (!on_main_thread() || !display_named() || !ensure_gtk()) return false;
    // GTK takes UTF-8 only; a broken sequence (a path's bytes) shows as U+FFFD.
    const std::string shown_title = code_points_to_utf8(utf8_to_code_points(title));
    const std::string shown_text = code_points_to_utf8(utf8_to_code_points(text));
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", shown_text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), shown_title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // GTK 3's message dialogs show no icon of their own; the error icon is set as the image.
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_set(dialog, "message-type", GTK_MESSAGE_ERROR, nullptr);
    gtk_widget_show(icon);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Let the window leave the screen before the caller goes on (or the process ends).
    pump_gtk_events();
    return true;
}

class SystemMessageBox : public MessageBox {
public:
    void show_error(std::string_view title, std::string_view text) override {
        std::string t = without_nul(title), m = without_nul(text);
        if (show_gtk_error(t, m)) return;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr) == 0) return;
        std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
        std::fflush(stderr);
    }
};

}  // namespace

std::unique_ptr<MessageBox> make_system_message_box() { return std::make_unique<SystemMessageBox>(); }

}  // namespace quorvel
