/*
 * Turns the frame's key presses into commands by running them through one fixed table.
 * keyboard_shortcuts goes down the table, removes the presses each row matches and appends that
 * row's command to the caller's list; nothing is executed here. Rows marked as editing are skipped
 * unless the caller allows them, a decision editing_shortcuts_allowed makes from the keyboard
 * focus.
 */
#include "ui/shortcuts.h"

#include "ui/shortcut_match.h"

namespace quorvel {

namespace {

struct Row {
    bool editing;
    Shortcut keys;
    Command command;
};

Shortcut ctrl(SDL_Keycode key, SDL_Keycode alt_key = SDLK_UNKNOWN) {
    Shortcut s;
    s.key = key;
    s.alt_key = alt_key;
    s.ctrl = true;
    return s;
}
// The modifiers take and return the shortcut by value, so they nest: with_shift(ctrl(SDLK_s)) is
// Ctrl+Shift+S.
Shortcut with_shift(Shortcut s) {
    s.shift = true;
    return s;
}
Shortcut with_alt(Shortcut s) {
    s.alt = true;
    return s;
}
Shortcut plain(SDL_Keycode key) {
    Shortcut s;
    s.key = key;
    return s;
}

// Order matters: a held Shift or Alt that a row does not name does not stop it from matching.
// Ctrl+Shift+S therefore stands before Ctrl+S, which would otherwise take its presses, and
// Ctrl+Alt+1 before Ctrl+1.
const std::vector<Row>& shortcut_table() {
    static const std::vector<Row> rows = [] {
        Shortcut ctrl_n = ctrl(SDLK_n);
        // Ctrl+Shift+N stands further down and is skipped while editing is barred, so order alone
        // could not protect it; without the refusal that press would create a new document.
        ctrl_n.refuse_shift = true;
        Shortcut ctrl_m = ctrl(SDLK_m);
        // Ctrl+Alt+M stands after Ctrl+M, which would otherwise take its presses.
        ctrl_m.refuse_alt = true;
        return std::vector<Row>{
            {false, with_shift(ctrl(SDLK_s)), cmd::SaveAs{}},
            {false, ctrl(SDLK_s), cmd::Save{}},
            {false, ctrl_n, cmd::NewDocument{}},
            {false, ctrl(SDLK_o), cmd::OpenDocument{}},
            {false, ctrl(SDLK_w), cmd::CloseTab{}},
            {false, ctrl(SDLK_F4), cmd::CloseTab{}},
            {false, ctrl(SDLK_TAB), cmd::NextTab{}},
            {false, ctrl(SDLK_f), cmd::Find{}},
            {false, ctrl(SDLK_h), cmd::Replace{}},
            {false, with_shift(plain(SDLK_F3)), cmd::FindPrevious{}},
            {false, plain(SDLK_F3), cmd::FindNext{}},
            {false, ctrl(SDLK_PLUS, SDLK_KP_PLUS), cmd::ZoomIn{}},
            {false, ctrl(SDLK_EQUALS), cmd::ZoomIn{}},
            {false, ctrl(SDLK_MINUS, SDLK_KP_MINUS), cmd::ZoomOut{}},
            {false, ctrl(SDLK_0, SDLK_KP_0), cmd::SetZoom{1.0f}},
            {true, with_shift(ctrl(SDLK_z)), cmd::Redo{}},
            {true, ctrl(SDLK_z), cmd::Undo{}},
            {true, ctrl(SDLK_y), cmd::Redo{}},
            {true, ctrl(SDLK_a), cmd::SelectAll{}},
            {true, ctrl(SDLK_b), cmd::ToggleCharStyle{0}},
            {true, ctrl(SDLK_i), cmd::ToggleCharStyle{1}},
            {true, ctrl(SDLK_u), cmd::ToggleCharStyle{2}},
            {true, ctrl(SDLK_SPACE), cmd::ClearFormatting{}},
            {true, with_shift(ctrl(SDLK_l)), cmd::SetListKind{ListKind::Bullet}},
            {true, ctrl(SDLK_l), cmd::SetAlignment{Alignment::Left}},
            {true, ctrl(SDLK_e), cmd::SetAlignment{Alignment::Center}},
            {true, ctrl(SDLK_r), cmd::SetAlignment{Alignment::Right}},
            {true, ctrl(SDLK_j), cmd::SetAlignment{Alignment::Justify}},
            {true, with_shift(ctrl(SDLK_m)), cmd::ChangeIndent{false}},
            {true, ctrl_m, cmd::ChangeIndent{true}},
            {true, ctrl(SDLK_RIGHTBRACKET), cmd::StepFontSize{true}},
            {true, ctrl(SDLK_LEFTBRACKET), cmd::StepFontSize{false}},
            {true, with_alt(ctrl(SDLK_1, SDLK_KP_1)), cmd::SetParagraphStyle{StyleKind::Heading1}},
            {true, with_alt(ctrl(SDLK_2, SDLK_KP_2)), cmd::SetParagraphStyle{StyleKind::Heading2}},
            {true, with_alt(ctrl(SDLK_3, SDLK_KP_3)), cmd::SetParagraphStyle{StyleKind::Heading3}},
            {true, with_alt(ctrl(SDLK_m)), cmd::ShowCommentDialog{}},
            {true, with_shift(ctrl(SDLK_n)), cmd::SetParagraphStyle{StyleKind::Normal}},
            {true, ctrl(SDLK_1, SDLK_KP_1), cmd::SetLineSpacing{240}},
            {true, ctrl(SDLK_5, SDLK_KP_5), cmd::SetLineSpacing{360}},
            {true, ctrl(SDLK_2, SDLK_KP_2), cmd::SetLineSpacing{480}},
        };
    }();
    return rows;
}

}  // namespace

bool editing_shortcuts_allowed(const FocusRegistry& focus, std::optional<uint64_t> active_tab_id) {
    // A page editor's focus left behind by a tab that is no longer shown is nobody's.
    if (!active_tab_id) return !focus.text_field_has_focus();
    // Focus in another text field, or in the page editor of a different tab, bars the editing
    // rows.
    return focus.is_free_for(*active_tab_id) || focus.page_editor_has_focus(*active_tab_id);
}

void keyboard_shortcuts(FrameInput& input, bool editing_allowed, std::vector<Command>& commands) {
    for (const Row& row : shortcut_table()) {
        // The presses of a skipped row stay in the input, so a focused text field can still
        // receive Ctrl+A or Ctrl+Z.
        if (row.editing && !editing_allowed) continue;
        // A row gives at most one command per call, however many presses it matched, and commands
        // come out in table order rather than in the order of the presses.
        if (consume_shortcut(input, row.keys)) commands.push_back(row.command);
    }
}

}  // namespace quorvel
