#pragma once
// The page editor widget: the content of a tab's document scroll area. It turns the frame's
// input into edits, keeps the layout current, handles the mouse and the context menu, paints the
// visible pages and the caret.
#include <functional>
#include <memory>
#include <optional>

#include <imgui.h>

#include "doc/document.h"
#include "doc/ranges.h"
#include "editor/context_menu.h"
#include "editor/page_painter.h"
#include "gui/focus.h"
#include "gui/glyph_atlas.h"
#include "gui/frame_input.h"
#include "gui/texture.h"
#include "layout/hit_test.h"
#include "platform/clipboard.h"

namespace quorvel {

class LayoutAhead;

inline constexpr double kCaretBlinkPeriod = 1.06;
inline constexpr double kCaretVisiblePhase = 0.53;
inline constexpr double kCaretRepaintDelay = 0.265;
inline constexpr float kDragScrollStep = 40.0f;

struct ImeOutput {
    Rect area;    // where composed text goes
    Rect cursor;  // the caret on screen
};

// What the page editor takes from the window each frame, and what it hands back.
struct PageEditorContext {
    const FrameInput* input = nullptr;  // this frame's events that no shortcut consumed
    FocusRegistry* focus = nullptr;
    std::optional<InternalClipboard>* clipboard = nullptr;  // the application's own last copy
    Clipboard* system_clipboard = nullptr;
    TextureBackend* textures = nullptr;  // none: pictures stay placeholders and nothing is painted
    GlyphAtlas* atlas = nullptr;         // with textures: paints into the window's draw list
    PagePainter* painter = nullptr;      // overrides the draw list (tests record through it)
    // The tab's first layout while another thread makes it: taken in place of one made here,
    // then let go.
    std::shared_ptr<LayoutAhead>* layout_ahead = nullptr;
    bool prompt_open = false;            // a prompt takes every input while it is open
    bool dialog_open = false;            // a dialog is open: the page takes the keyboard only by a click
    bool window_focused = true;          // the desktop's keyboard focus is on the window
    // Asks for a frame from another thread (pictures made); kept by the caller, since one made
    // per frame would be an allocation per frame. None: the frames poll.
    const std::function<void()>* wake = nullptr;

    // Outputs of the run.
    double repaint_after = -1.0;  // seconds from now; negative: no request
    std::optional<ImeOutput> ime;
};

// The widget identity of a tab's page editor, in the current ImGui window.
ImGuiID page_editor_id(uint64_t tab_id);

bool layout_stale(const Doc& doc);
// Puts the layout made ahead in place, waiting for it when `wait`, and lets go of `ahead`; false
// while it is still being made. True at once when there is none.
bool take_layout_ahead(Doc& doc, std::shared_ptr<LayoutAhead>& ahead, bool wait);
// Takes the layout made ahead first, when one is on the way.
void relayout_if_stale(Doc& doc, std::shared_ptr<LayoutAhead>* ahead = nullptr);

// Whether the caret shows at this input time (0.53 s on, 0.53 s off from the last activity).
bool caret_visible(double input_time, double caret_activity_time);

// Page geometry of the reserved rectangle for the current layout.
PageGeometry page_geometry(const DocLayout& layout, const Rect& reserved);

// Carries out a context menu choice on the document.
void apply_context_menu_choice(Doc& doc, ContextMenuChoice choice, PageEditorContext& context);

// One run of the widget inside the current ImGui window (the document scroll area).
void show_page_editor(Doc& doc, PageEditorContext& context);
// The scroll area's content callback.
void call_page_editor(Doc& doc, PageEditorContext& context);

}  // namespace quorvel
