/*
 * Tests key presses against shortcut descriptions, takes the matching ones out of the frame's
 * events so that later readers do not see them, and computes the zoom after a gesture.
 */
#include "ui/shortcut_match.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

bool shortcut_matches(const Shortcut& s, const InputEvent& e) {
    if (e.kind != InputKind::Key || !e.pressed) return false;
    // Without the SDLK_UNKNOWN test, a key event with that code would match shortcuts that have no
    // twin.
    if (e.key != s.key && (s.alt_key == SDLK_UNKNOWN || e.key != s.alt_key)) return false;
    if (e.mods.ctrl != s.ctrl) return false;
    if (s.shift && !e.mods.shift) return false;
    if (s.alt && !e.mods.alt) return false;
    if (s.refuse_shift && e.mods.shift) return false;
    if (s.refuse_alt && e.mods.alt) return false;
    return true;
}

bool consume_shortcut(FrameInput& input, const Shortcut& s) {
    auto& ev = input.events;
    bool any = false;
    size_t out = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (shortcut_matches(s, ev[i])) {
            any = true;
            // The text the same key press typed (Ctrl+1 giving "1") goes with it.
            if (i + 1 < ev.size() && ev[i + 1].kind == InputKind::Text) ++i;
            continue;
        }
        // Kept events slide forward in their order; several matches still give a single true.
        if (out != i) ev[out] = std::move(ev[i]);
        ++out;
    }
    ev.resize(out);
    return any;
}

std::optional<float> zoom_after_gesture(float zoom, float factor) {
    if (!std::isfinite(factor) || !std::isfinite(zoom) || std::fabs(factor - 1.0f) <= 0.001f) return std::nullopt;
    // 3 x 1.5 gives 4.5 and is held at 4; 1 x 1.234 becomes 1.23.
    const float z = std::min(4.0f, std::max(0.25f, zoom * factor));
    return static_cast<float>(std::round(static_cast<double>(z) * 100.0) / 100.0);
}

}  // namespace quorvel
