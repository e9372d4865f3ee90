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
