#pragma once
// Who has the keyboard: nobody, the page editor of one tab, or an ImGui text field.
#include <cstdint>

namespace quorvel {

enum class FocusKind : uint8_t { None, PageEditor, TextField };

struct Focus {
    FocusKind kind = FocusKind::None;
    uint64_t tab_id = 0;  // PageEditor only
    friend bool operator==(Focus, Focus) = default;
};

class FocusRegistry {
public:
    Focus current() const { return focus_; }
    bool is_none() const { return focus_.kind == FocusKind::None; }
    // Whether nobody holds the keyboard as seen from the tab on screen: the page editor of a tab
    // that is no longer shown holds nothing.
    bool is_free_for(uint64_t shown_tab_id) const {
        return is_none() || (focus_.kind == FocusKind::PageEditor && focus_.tab_id != shown_tab_id);
    }
    bool text_field_has_focus() const { return focus_.kind == FocusKind::TextField; }
    bool page_editor_has_focus(uint64_t tab_id) const {
        return focus_.kind == FocusKind::PageEditor && focus_.tab_id == tab_id;
    }
    void focus_page_editor(uint64_t tab_id) { focus_ = {FocusKind::PageEditor, tab_id}; }
    void focus_text_field() { focus_ = {FocusKind::TextField, 0}; }
    void clear() { focus_ = {}; }

    // After each frame: an active ImGui text field holds the keyboard; when it lets go, nobody does.
    void sync_with_imgui(bool text_field_active);

private:
    Focus focus_;
};

}  // namespace quorvel
