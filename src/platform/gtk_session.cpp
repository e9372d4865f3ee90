#include "platform/gtk_session.h"

#include <gtk/gtk.h>

namespace quorvel {
namespace {
enum class GtkState { NotTried, Ready, Unavailable };
GtkState state = GtkState::NotTried;
}  // namespace

bool ensure_gtk() {
    if (state == GtkState::NotTried) {
        // GTK would otherwise switch the C locale of the whole process, changing how
        // numbers are parsed and printed everywhere.
        gtk_disable_setlocale();
        // The window is SDL's X11 window (XWayland on Wayland desktops); a Wayland GTK
        // connection without a focused surface of its own could not take the clipboard.
        gdk_set_allowed_backends("x11,*");
        state = gtk_init_check(nullptr, nullptr) ? GtkState::Ready : GtkState::Unavailable;
    }
    return state == GtkState::Ready;
}

void pump_gtk_events() {
    if (state != GtkState::Ready) return;
    // Bounded, so that a flood of requests cannot hold up the frame.
    for (int i = 0; i < 256 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

}  // namespace quorvel
