#pragma once
// Matching keyboard shortcuts against the frame's ordered input, consuming what they take.
#include <SDL.h>

#include "gui/frame_input.h"

namespace quorvel {

struct Shortcut {
    SDL_Keycode key = SDLK_UNKNOWN;
    SDL_Keycode alt_key = SDLK_UNKNOWN;  // the keypad twin (Plus, Minus, digits), or none
    bool ctrl = false;
    bool shift = false;          // Shift required
    bool alt = false;            // Alt required
    bool refuse_shift = false;   // Ctrl+N: a press with Shift belongs to another row
    bool refuse_alt = false;     // Ctrl+M: likewise for Alt
};

// Ctrl must agree exactly; named Shift/Alt must be held; others may be held unless refused.
bool shortcut_matches(const Shortcut& s, const InputEvent& e);
// Removes every matching press (first or repeat) from the input; true when at least one matched.
bool consume_shortcut(FrameInput& input, const Shortcut& s);

// The zoom gesture: zoom x factor, clamped to 0.25..4 and rounded to 0.01; none when the factor
// is within 0.001 of 1 or not finite.
std::optional<float> zoom_after_gesture(float zoom, float factor);

}  // namespace quorvel
