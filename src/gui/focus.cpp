/*
 * Hands the keyboard to an active ImGui field; its release leaves page-editor focus alone.
 */
#include "gui/focus.h"

namespace quorvel {

void FocusRegistry::sync_with_imgui(bool text_field_active) {
    if (text_field_active) {
        focus_text_field();
    } else if (focus_.kind == FocusKind::TextField) {
        clear();
    }
}

}  // namespace quorvel
