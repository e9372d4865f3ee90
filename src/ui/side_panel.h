#pragma once
// A right side panel: the full height of the room that is left, at a width the user drags at its
// inner edge. ImGui keeps the width under the panel's id from frame to frame, also while the
// panel is hidden.
#include "ui/panels.h"

namespace quorvel {

struct SidePanelWidth {
    float initial = 260.0f;
    float minimum = 96.0f;
    float room_kept = 200.0f;  // what the panel leaves of the room's width, above its minimum
};

// The width the panel will have when it is drawn now in a room this wide: the dragged one, or the
// initial, within the minimum and what the room leaves. The dragged width itself is kept, so a
// window that grows again shows it again.
float side_panel_width(const char* id, const SidePanelWidth& width, float room_width);

// Opens the panel's window at the room's right edge; always paired with end_side_panel.
void begin_side_panel(const PanelLayout& room, const char* id, const PanelFrame& frame, const SidePanelWidth& width);
// Closes the window and takes its width off `room`.
void end_side_panel(PanelLayout& room);

}  // namespace quorvel
