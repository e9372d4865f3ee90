#pragma once
// The keyboard shortcuts: each matching press becomes a command, consumed from the frame's input.
#include <optional>
#include <vector>

#include "app/command.h"
#include "gui/focus.h"
#include "gui/frame_input.h"

namespace quorvel {

// The editing group is tested while nothing or the active tab's page editor has the keyboard; the
// page editor of a tab that is not shown counts as nothing.
bool editing_shortcuts_allowed(const FocusRegistry& focus, std::optional<uint64_t> active_tab_id);

// Tests the forty shortcuts in their order and appends one command per matched row.
void keyboard_shortcuts(FrameInput& input, bool editing_allowed, std::vector<Command>& commands);

}  // namespace quorvel
