#pragma once
// The window's side of the update messages.
#include <vector>

#include "app/app.h"

namespace quorvel {

void set_update_state(App& app, UpdateStatus status, std::vector<Notes> notes);
void apply_update_message(App& app, UpdateMessage message);
// Applies every waiting message in the order sent; never waits.
void drain_update_messages(App& app);

}  // namespace quorvel
