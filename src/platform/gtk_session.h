#pragma once
// The process's GTK connection, shared by the clipboard and the file dialogs.
// GUI thread only.

namespace quorvel {

// Initialises GTK on first use; false when there is no display to talk to. A failed
// start is not retried.
bool ensure_gtk();
// Serves pending GTK events (clipboard requests from other programs); call once per
// frame. Does nothing while GTK has not been started.
void pump_gtk_events();

}  // namespace quorvel
