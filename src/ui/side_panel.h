#pragma once
// A right side panel: the full height of the room that is left, at a width the user drags at its
// inner edge. ImGui keeps the width under the panel's id from frame to frame, also while the
// panel is hidden.
#include "ui/panels.h"

namespace quorvel {

struct SidePanelWidth {
    float initial = 260.0f;
    float minimum = 96.0f;
};

// The width the panel will have when it is drawn now.
float side_panel_width(const char* id, const SidePanelWidth& width);

// Opens the panel's window at the room's right edge; always paired with end_side_panel.
void begin_side_panel(const PanelLayout& room, const char* id, const PanelFrame& frame, const SidePanelWidth& width);
// Closes the window and takes its width off `room`.
void end_side_panel(PanelLayout& room);

}  // namespace quorvel
