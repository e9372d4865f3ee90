/*
 * Drives the page editor and its context menu frame by frame and checks what they leave behind in
 * the document, the focus, the clipboards, the recorded painting and the layout. A fixture turns
 * lists of events and pointer positions into ImGui frames around show_page_editor and keeps the
 * pointer, the buttons and the clock between them. Text positions become screen points through the
 * layout and widget rectangle of the last frame, so a frame must have run before a click is aimed.
 * The menu's entries and choices are also tested by direct calls, without an editor window. The
 * tests with long documents run their own frames, to see which frame the layout first appears in.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include <imgui_internal.h>

#include "core/language.h"
#include "doc/doc_helpers.h"
#include "doc/undo.h"
#include "editor/context_menu.h"
#include "editor/editor_harness.h"
#include "editor/page_editor.h"
#include "gui/font_registry.h"
#include "layout/hit_test.h"
#include "layout/layout_ahead.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Call order matters: open() if another document is wanted, then run(), then anything that aims
// with screen_of(). The protected fields hold the results of the latest frame for the test to
// check.
class PageEditorTest : public ::testing::Test {
protected:
    // The registry is global, so the fonts are added once for the suite and not for each test.
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }

    void SetUp() override {
        // Many tests count on these texts: "hello world foo" has 15 characters, with words
        // starting at 0, 6 and 12.
        open(doc_with({"hello world foo", "second paragraph"}));
        set_ui_language(Language::English);
    }
    // The language is global state; it is put back even after a failed assertion, so later tests
    // find English.
    void TearDown() override { set_ui_language(Language::English); }

    void open(DocContent c) {
        // Replaces the whole Doc, so caret, undo stack and layout start anew. The tab number has
        // to be set again each time, as the focus checks ask for tab 3.
        doc = make_doc(std::move(c));
        doc.tab_id = 3;
    }

    // One frame; pointer and buttons carry over from the last frame unless the input sets them.
    void run(FrameInput in = {}) {
        // ImGui sizes the scroll bars one frame late: settle the layout first.
        if (!warmed_) {
            // Set before the nested call, which would otherwise call itself without end. The extra
            // frame has no events and is run once per fixture, not again after a later open().
            warmed_ = true;
            run();
        }
        // Each frame is 0.05 s after the last. Tests that need the time of the coming frame
        // compute it as time + 0.05.
        time += 0.05;
        in.time = time;
        // pointer_frame() raises the flag for a single frame. In other frames the old position and
        // the held buttons are repeated, so a frame with just key events does not look like a
        // release.
        if (!pointer_set_) {
            in.pointer_x = pointer[0];
            in.pointer_y = pointer[1];
            in.buttons_down = buttons;
        }
        pointer_set_ = false;
        pointer = {in.pointer_x, in.pointer_y};
        buttons = in.buttons_down;
        doc.input_time = time;
        // Starting from an empty context means that repaint_after and ime, when read by a test,
        // come from this frame alone. ctx.input points to the parameter, so it must not be used
        // after run() returns.
        ctx = PageEditorContext{};
        ctx.input = &in;
        ctx.focus = &focus;
        ctx.clipboard = &slot;
        ctx.system_clipboard = &clipboard;
        ctx.painter = &painter;
        ctx.prompt_open = prompt_open;
        painter.clear();
        gui.frame(in, [&] {
            // Read before the editor runs, so it shows the scrolling that earlier frames asked
            // for, not what this frame is about to ask for.
            scroll_before = ImGui::GetScrollY();
            show_page_editor(doc, ctx);
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            // With a popup open the last item need not be the page area, so the rectangle of the
            // last frame without a popup is kept for screen_of().
            if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) widget = Rect{a.x, a.y, b.x, b.y};
            clip = Rect{ImGui::GetCurrentWindow()->InnerClipRect.Min.x, ImGui::GetCurrentWindow()->InnerClipRect.Min.y,
                        ImGui::GetCurrentWindow()->InnerClipRect.Max.x, ImGui::GetCurrentWindow()->InnerClipRect.Max.y};
        });
    }
    void run_with(std::vector<InputEvent> events) {
        FrameInput in;
        in.events = std::move(events);
        run(std::move(in));
    }
    void pointer_frame(float x, float y, uint32_t down, std::vector<InputEvent> events = {}) {
        FrameInput in;
        in.pointer_x = x;
        in.pointer_y = y;
        in.buttons_down = down;
        in.events = std::move(events);
        pointer_set_ = true;
        run(std::move(in));
    }

    // Gives the point at the caret position before the character, halfway down its line: a line
    // from 100 to 120 below its page's top is aimed at 110. Needs doc.layout and widget, so a
    // frame must have run since open().
    std::array<float, 2> screen_of(Position p) {
        const DocLayout& l = *doc.layout;
        const PageGeometry g = page_geometry(l, widget);
        const size_t i = line_of(l, p.paragraph, p.offset);
        const LineBox& b = l.lines[i];
        return {g.page_left + x_of_offset(l, i, p.offset), g.page_top(b.page) + (b.top + b.bottom) / 2};
    }
    // Press and release are separate frames, the second with no button held, and the point is
    // computed once so that both hit the same place. The click count is passed in the event and
    // not derived from timing: a double click is one call with clicks = 2.
    void click(Position p, int clicks = 1, bool shift = false) {
        const auto [x, y] = screen_of(p);
        const uint32_t left = SDL_BUTTON(SDL_BUTTON_LEFT);
        pointer_frame(x, y, left, {pointer_event(SDL_BUTTON_LEFT, true, x, y, clicks, shift)});
        pointer_frame(x, y, 0, {pointer_event(SDL_BUTTON_LEFT, false, x, y, clicks, shift)});
    }
    // Recognises the caret by its looks, a black rectangle 1.5 wide. If the editor paints its
    // caret in another way, this count drops to 0 and has to follow.
    int caret_rects() const {
        int n = 0;
        for (const RectCall& r : painter.rects)
            if (r.fill == rgba(0, 0, 0) && std::abs(r.r.width() - 1.5f) < 1e-4f) ++n;
        return n;
    }

    ImGuiHarness gui;
    Doc doc;
    FocusRegistry focus;
    FakeClipboard clipboard;
    std::optional<InternalClipboard> slot;
    RecordingPainter painter;
    PageEditorContext ctx;
    bool prompt_open = false;
    double time = 10.0;
    // Starts far outside any window, so nothing is hovered until a test moves the pointer.
    std::array<float, 2> pointer{-1e6f, -1e6f};
    uint32_t buttons = 0;
    Rect widget, clip;
    float scroll_before = 0;

private:
    bool pointer_set_ = false;
    bool warmed_ = false;
};

TEST_F(PageEditorTest, TakesFreeFocusAndTypesWithCoalescedUndo) {
    run();
    EXPECT_TRUE(focus.page_editor_has_focus(3));
    // Offset 15 is the end of the first paragraph.
    doc.anchor = doc.caret = {0, 15};
    run_with({text_event("a")});
    run_with({text_event("b"), text_event("c")});
    EXPECT_EQ(texts(doc.content), "hello world fooabc|second paragraph");
    // Typing over two frames with three events makes one undo entry. The three backspaces make a
    // second one of their own, so the first undo brings "abc" back and the next removes it.
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    run_with({key_event(SDLK_BACKSPACE)});
    run_with({key_event(SDLK_BACKSPACE), key_event(SDLK_BACKSPACE)});
    EXPECT_EQ(texts(doc.content), "hello world foo|second paragraph");
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    undo(doc);
    EXPECT_EQ(texts(doc.content), "hello world fooabc|second paragraph");
    undo(doc);
    EXPECT_EQ(texts(doc.content), "hello world foo|second paragraph");
}

TEST_F(PageEditorTest, EventsAreHandledInOrderWithRelayoutBeforeKeys) {
    run();
    doc.anchor = doc.caret = {1, 0};
    InputEvent ime;
    ime.kind = InputKind::ImeCommit;
    ime.text = "\xE6\x97\xA5";
    InputEvent paste;
    paste.kind = InputKind::Paste;
    paste.text = "P";
    // All five events fall into one frame. "x" and Return leave "x" above "second paragraph", the
    // commit goes in front of "second", Up moves to the "x" line and the paste follows there. Up
    // needs a layout of the text as just edited; with the one from the start of the frame there
    // would be no line for the new paragraph.
    run_with({text_event("x"), key_event(SDLK_RETURN), ime, key_event(SDLK_UP), paste});
    // Up from the wide character lands at the end of the short line above.
    EXPECT_EQ(texts(doc.content), "hello world foo|xP|\xE6\x97\xA5second paragraph");
}

TEST_F(PageEditorTest, ClipboardEventsUseTheServices) {
    run();
    doc.anchor = {0, 0};
    doc.caret = {0, 5};
    InputEvent copy;
    copy.kind = InputKind::Copy;
    run_with({copy});
    EXPECT_EQ(clipboard.text, "hello");
    ASSERT_TRUE(slot.has_value());
    InputEvent cut;
    cut.kind = InputKind::Cut;
    doc.anchor = {1, 0};
    // Seven characters, "second" and its space, so the cut leaves "paragraph".
    doc.caret = {1, 7};
    run_with({cut});
    EXPECT_EQ(clipboard.text, "second ");
    EXPECT_EQ(texts(doc.content), "hello world foo|paragraph");
}

TEST_F(PageEditorTest, ClickShiftClickDoubleAndTripleClick) {
    run();
    click({0, 6});
    EXPECT_EQ(doc.caret, (Position{0, 6}));
    EXPECT_EQ(doc.anchor, (Position{0, 6}));
    EXPECT_FALSE(doc.drag_selecting);
    // A click with shift moves the caret and leaves the anchor of the earlier click.
    click({1, 6}, 1, true);
    EXPECT_EQ(doc.anchor, (Position{0, 6}));
    EXPECT_EQ(doc.caret, (Position{1, 6}));
    // A plain click first, to drop the selection left by the step above.
    click({0, 8});
    click({0, 8}, 2);
    EXPECT_EQ(doc.anchor, (Position{0, 6}));
    EXPECT_EQ(doc.caret, (Position{0, 12}));  // the word with its trailing space
    click({0, 8}, 3);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    EXPECT_EQ(doc.caret, (Position{0, 15}));
}

TEST_F(PageEditorTest, ClickResetsPlacementState) {
    run();
    // Each field gets a value first, so that the checks show the click clearing it and not just
    // its initial state.
    doc.goal_x = 50.0f;
    doc.typing_format = CharFormat{};
    doc.last_undo_kind = UndoKind::Typing;
    click({1, 3});
    EXPECT_FALSE(doc.goal_x.has_value());
    EXPECT_FALSE(doc.typing_format.has_value());
    EXPECT_EQ(doc.last_undo_kind, UndoKind::None);
}

TEST_F(PageEditorTest, DragSelectsFromPressToPointer) {
    run();
    const auto [x0, y0] = screen_of({0, 2});
    const auto [x1, y1] = screen_of({1, 4});
    const uint32_t left = SDL_BUTTON(SDL_BUTTON_LEFT);
    pointer_frame(x0, y0, left, {pointer_event(SDL_BUTTON_LEFT, true, x0, y0)});
    // No event here, just a new position with the button still held: the selection has to follow
    // the pointer's state in each frame.
    pointer_frame(x1, y1, left);
    EXPECT_EQ(doc.anchor, (Position{0, 2}));
    EXPECT_EQ(doc.caret, (Position{1, 4}));
    EXPECT_TRUE(doc.drag_selecting);
    pointer_frame(x1, y1, 0, {pointer_event(SDL_BUTTON_LEFT, false, x1, y1)});
    EXPECT_FALSE(doc.drag_selecting);
    EXPECT_EQ(doc.caret, (Position{1, 4}));
}

TEST_F(PageEditorTest, DragOutsideTheViewScrollsAtMostFortyPixels) {
    DocContent c = new_document();
    c.paragraphs.clear();
    // Enough rows for the document to be much taller than the view, so the scrolling below does
    // not run into the end.
    for (int i = 0; i < 200; ++i) c.paragraphs.push_back(make_para("row " + std::to_string(i)));
    open(std::move(c));
    run();
    const auto [x, y] = screen_of({2, 1});
    const uint32_t left = SDL_BUTTON(SDL_BUTTON_LEFT);
    pointer_frame(x, y, left, {pointer_event(SDL_BUTTON_LEFT, true, x, y)});
    // The pointer is 100 below the view but a frame scrolls by 40 at most. The 0.0 asks for the
    // next frame at once, since a pointer held still brings no event to cause one.
    pointer_frame(x, clip.y1 + 100, left);
    EXPECT_EQ(ctx.repaint_after, 0.0);
    // scroll_before lags one frame: each value is the sum of what the frames before it asked for.
    // Two more frames below give 80 and 120, then 25 above the view, under the limit, gives 95 and
    // 70.
    pointer_frame(x, clip.y1 + 100, left);
    EXPECT_FLOAT_EQ(scroll_before, 40.0f);
    pointer_frame(x, clip.y1 + 100, left);
    EXPECT_FLOAT_EQ(scroll_before, 80.0f);
    pointer_frame(x, clip.y0 - 25, left);
    EXPECT_FLOAT_EQ(scroll_before, 120.0f);
    pointer_frame(x, clip.y0 - 25, left);
    EXPECT_FLOAT_EQ(scroll_before, 95.0f);
    // The release frame still shows the last step, 70. The frame after it, above the view but with
    // no button held, shows that nothing more was added.
    pointer_frame(x, clip.y0 + 100, 0);
    EXPECT_FLOAT_EQ(scroll_before, 70.0f);
    EXPECT_FALSE(doc.drag_selecting);
    pointer_frame(x, clip.y0 - 25, 0);
    EXPECT_FLOAT_EQ(scroll_before, 70.0f);
}

TEST_F(PageEditorTest, TheFocusOfATabNoLongerShownIsTakenOver) {
    // Focus is given to tab 2 while tab 3 is on screen. No run() comes first, so the warm-up frame
    // inside run_with() is the first to meet it.
    focus.focus_page_editor(2);
    run_with({text_event("a")});
    EXPECT_TRUE(focus.page_editor_has_focus(3));
    EXPECT_EQ(texts(doc.content), "ahello world foo|second paragraph");
}

TEST_F(PageEditorTest, UnfocusedEditorTakesNoKeysButAClickTakesFocusBack) {
    run();
    // Unlike the focus of another tab, that of a text field is left alone until the user clicks
    // into the page.
    focus.focus_text_field();
    run_with({text_event("x"), key_event(SDLK_BACKSPACE)});
    EXPECT_EQ(texts(doc.content), "hello world foo|second paragraph");
    // Without focus there is no caret to blink, so no further frame is asked for and -1.0 stays.
    EXPECT_EQ(ctx.repaint_after, -1.0);
    EXPECT_EQ(caret_rects(), 0);
    click({0, 5});
    EXPECT_TRUE(focus.page_editor_has_focus(3));
    EXPECT_EQ(doc.caret, (Position{0, 5}));
    run_with({text_event("x")});
    EXPECT_EQ(texts(doc.content), "hellox world foo|second paragraph");
}

TEST_F(PageEditorTest, OpenPromptBlocksKeysAndPointer) {
    // Set before the first frame, so the editor has had no chance to take the free focus.
    prompt_open = true;
    run();
    EXPECT_FALSE(focus.page_editor_has_focus(3));
    // Focus is forced on the editor here to show that the prompt itself blocks the keys, not the
    // lack of focus.
    focus.focus_page_editor(3);
    run_with({text_event("x"), key_event(SDLK_RETURN)});
    EXPECT_EQ(texts(doc.content), "hello world foo|second paragraph");
    prompt_open = false;
    run();
    prompt_open = true;
    click({1, 4});
    EXPECT_EQ(doc.caret, (Position{0, 0}));
    EXPECT_FALSE(doc.drag_selecting);
    EXPECT_FALSE(painter.rects.empty());  // the pages are still painted
}

TEST_F(PageEditorTest, CaretBlinksHalfOfEachPeriod) {
    run();
    // The cases close in on the switching points: off between 0.52 and 0.54, on again between 1.0
    // and 1.07. That fits a half period of 0.53 s; 1.6 is then 0.54 into the second period and
    // hidden.
    struct Case { double since; bool shown; } cases[] = {{0.0, true}, {0.2, true}, {0.52, true}, {0.54, false},
                                                         {1.0, false}, {1.07, true}, {1.6, false}};
    for (const Case& c : cases) {
        // run() moves the clock by 0.05 before the frame, so this puts the last activity exactly
        // c.since before the frame's time.
        doc.caret_activity_time = time + 0.05 - c.since;
        run();
        EXPECT_EQ(caret_rects(), c.shown ? 1 : 0) << c.since;
        // Half of 0.53, and the same whether the caret is shown or hidden.
        EXPECT_DOUBLE_EQ(ctx.repaint_after, 0.265);
        EXPECT_EQ(caret_visible(100.0 + c.since, 100.0), c.shown) << c.since;
    }
    ASSERT_TRUE(ctx.ime.has_value());
    EXPECT_FLOAT_EQ(ctx.ime->area.x0, clip.x0);
}

TEST_F(PageEditorTest, ReservesAllPagesAndCentresThem) {
    DocContent c = new_document();
    c.paragraphs.clear();
    for (int i = 0; i < 100; ++i) c.paragraphs.push_back(make_para("row"));
    open(std::move(c));
    run();
    const DocLayout& l = *doc.layout;
    ASSERT_GE(l.page_count, 2u);
    // Each page takes its height and a gap of 20, with 20 more at the other end: three pages of
    // 1000 need 3080. The half pixel allows for rounding.
    EXPECT_GE(widget.height(), l.page_count * (l.page_height + 20) + 20 - 0.5f);
    const PageGeometry g = page_geometry(l, widget);
    EXPECT_NEAR(g.page_left - widget.x0, (widget.width() - l.page_width) / 2, 0.01f);
    // Pages are counted from 0, so with a page height of 1000 the page with index 2 starts at
    // 2060.
    EXPECT_FLOAT_EQ(g.page_top(2) - widget.y0, 20 + 2 * (l.page_height + 20));
    EXPECT_FLOAT_EQ(doc.view_size[1], clip.height());
    // A view narrower than the page: pages start 20 px from the left.
    PageGeometry narrow = page_geometry(l, Rect{0, 0, l.page_width + 10, 100});
    EXPECT_FLOAT_EQ(narrow.page_left, 20.0f);
}

TEST_F(PageEditorTest, RelayoutOnlyWhenRevisionOrZoomChanges) {
    run();
    auto first = doc.layout;
    run();
    // Comparing pointers shows that the layout object was kept, and not replaced by an equal one.
    EXPECT_EQ(doc.layout, first);
    doc.zoom = 2.0f;
    run();
    EXPECT_NE(doc.layout, first);
    EXPECT_FLOAT_EQ(doc.layout->zoom, 2.0f);
}

TEST_F(PageEditorTest, SecondaryClickKeepsSelectionOnItsEnds) {
    run();
    doc.anchor = {0, 2};
    doc.caret = {0, 8};
    const uint32_t right = SDL_BUTTON(SDL_BUTTON_RIGHT);
    auto right_click = [&](Position p) {
        const auto [x, y] = screen_of(p);
        pointer_frame(x, y, right, {pointer_event(SDL_BUTTON_RIGHT, true, x, y)});
        pointer_frame(x, y, 0, {pointer_event(SDL_BUTTON_RIGHT, false, x, y)});
        // Closes the menu with a left click far outside the page, so that the next right click
        // finds no popup. This click must leave the selection alone as well, since the checks come
        // after it.
        pointer_frame(-100, -100, SDL_BUTTON(SDL_BUTTON_LEFT), {pointer_event(SDL_BUTTON_LEFT, true, -100, -100)});
        pointer_frame(-100, -100, 0, {pointer_event(SDL_BUTTON_LEFT, false, -100, -100)});
    };
    // Both ends, 2 and 8, count as part of the selection. Offset 9 is the first one past it, and
    // there the click collapses the selection to the clicked place.
    right_click({0, 8});
    EXPECT_EQ(doc.anchor, (Position{0, 2}));
    EXPECT_EQ(doc.caret, (Position{0, 8}));
    right_click({0, 2});
    EXPECT_EQ(doc.caret, (Position{0, 8}));
    right_click({0, 9});
    EXPECT_EQ(doc.anchor, (Position{0, 9}));
    EXPECT_EQ(doc.caret, (Position{0, 9}));
}

TEST_F(PageEditorTest, ContextMenuOpensOnSecondaryClickAndCarriesOutChoice) {
    run();
    // The right click at offset 3 falls inside this selection, so "hello " is still selected when
    // Cut is chosen.
    doc.anchor = {0, 0};
    doc.caret = {0, 6};
    const auto [x, y] = screen_of({0, 3});
    const uint32_t right = SDL_BUTTON(SDL_BUTTON_RIGHT);
    pointer_frame(x, y, right, {pointer_event(SDL_BUTTON_RIGHT, true, x, y)});
    pointer_frame(x, y, 0, {pointer_event(SDL_BUTTON_RIGHT, false, x, y)});
    // Gives the popup frames to get its window, size and position before they are read from
    // ImGui's internal state.
    run();
    run();
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* menu = g.OpenPopupStack[0].Window;
    ASSERT_NE(menu, nullptr);
    // The first entry, Cut.
    const float ix = menu->Pos.x + g.Style.WindowPadding.x + 10;
    // Half a line below the padding is the middle of the first row. This has to change if anything
    // is placed above Cut.
    const float iy = menu->Pos.y + g.Style.WindowPadding.y + g.FontSize / 2;
    const uint32_t left = SDL_BUTTON(SDL_BUTTON_LEFT);
    pointer_frame(ix, iy, left, {pointer_event(SDL_BUTTON_LEFT, true, ix, iy)});
    pointer_frame(ix, iy, 0, {pointer_event(SDL_BUTTON_LEFT, false, ix, iy)});
    EXPECT_EQ(texts(doc.content), "world foo|second paragraph");
    EXPECT_EQ(clipboard.text, "hello ");
    // The choice closes the popup; one more frame passes before the stack is checked.
    run();
    EXPECT_EQ(g.OpenPopupStack.Size, 0);
}

TEST_F(PageEditorTest, OpenContextMenuTakesTheKeysAndEscapeClosesIt) {
    run();
    const auto [x, y] = screen_of({0, 3});
    const uint32_t right = SDL_BUTTON(SDL_BUTTON_RIGHT);
    pointer_frame(x, y, right, {pointer_event(SDL_BUTTON_RIGHT, true, x, y)});
    pointer_frame(x, y, 0, {pointer_event(SDL_BUTTON_RIGHT, false, x, y)});
    run();
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const std::string before = texts(doc.content);
    run_with({text_event("x"), key_event(SDLK_BACKSPACE)});
    EXPECT_EQ(texts(doc.content), before) << "typing behind an open menu edits nothing";
    run_with({key_event(SDLK_ESCAPE)});
    run();
    EXPECT_EQ(g.OpenPopupStack.Size, 0);
    // Once the menu is closed the same key edits again, so the keys were held back by the menu and
    // not lost to the focus.
    run_with({text_event("x")});
    EXPECT_NE(texts(doc.content), before);
}

// Each shortcut text stands well apart from its label, the widest entry's too, in both languages.
TEST(ContextMenu, ShortcutsStandWellApartFromTheLabels) {
    ImGuiHarness imgui;
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;  // only glyphs sample the atlas away from white
    for (const Language language : {Language::English, Language::Indonesian}) {
        set_ui_language(language);
        // Off during the first frame, in which the window has not yet taken its width; the body
        // draws everything but checks nothing.
        bool last_frame = false;
        auto body = [&last_frame] {
            // An auto-sized window, as a popup is: the widest entry decides the width.
            ImGui::Begin("menu", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            const float gap = ImGui::GetStyle().ItemSpacing.x * 4.0f;
            ContextMenuChoice slot = kChoiceNone;
            // Without a table there are just the four entries that have a shortcut; the table
            // entries have none and would fail the check below.
            for (const ContextMenuEntry& e : context_menu_entries(true, std::nullopt)) {
                ImDrawList& list = *ImGui::GetWindowDrawList();
                // Vertices added from this index on belong to the entry drawn next, which is how
                // its glyphs are told from those of the others.
                const int first = list.VtxBuffer.Size;
                const float left = ImGui::GetCursorScreenPos().x;
                context_menu_item(slot, e.label, e.shortcut, e.enabled, e.choice);
                const float label_end = left + ImGui::CalcTextSize(e.label.c_str()).x;
                // Stays at 1e9 if no glyph is found to the right of the label, which the first
                // check below catches.
                float shortcut_start = 1e9f;
                for (int i = first; i < list.VtxBuffer.Size; ++i) {
                    const ImDrawVert& v = list.VtxBuffer[i];
                    // Filled shapes use the white pixel of the atlas and are skipped. Of the
                    // remaining glyph vertices, the leftmost one past the label's end marks where
                    // the shortcut starts; the half pixel keeps the label's last glyph out.
                    if (v.uv.x == white.x && v.uv.y == white.y) continue;
                    if (v.pos.x > label_end + 0.5f) shortcut_start = std::min(shortcut_start, v.pos.x);
                }
                if (!last_frame) continue;
                EXPECT_LT(shortcut_start, 1e9f) << e.label;
                EXPECT_GE(shortcut_start - label_end, gap - 1.0f) << e.label;
            }
            ImGui::End();
        };
        imgui.frame(FrameInput{}, body);  // the window takes its size
        last_frame = true;
        imgui.frame(FrameInput{}, body);
    }
    set_ui_language(Language::English);
}

TEST(ContextMenu, EntriesInBothLanguages) {
    set_ui_language(Language::English);
    // The first argument says whether there is a selection, which Cut and Copy need. The second is
    // the border flag of the caret's table, or nullopt outside a table.
    auto e = context_menu_entries(false, std::nullopt);
    ASSERT_EQ(e.size(), 4u);
    const char* labels[] = {"Cut", "Copy", "Paste", "Select all"};
    const char* keys[] = {"Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"};
    const bool enabled[] = {false, false, true, true};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].label, labels[i]);
        EXPECT_EQ(e[i].shortcut, keys[i]);
        EXPECT_EQ(e[i].enabled, enabled[i]);
        // Choice numbers do not follow the order on screen: these four are 8 to 11, while the
        // table entries listed after them are 0 to 7.
        EXPECT_EQ(e[i].choice, 8 + i);
        EXPECT_EQ(e[i].separator_before, i == 3);
    }
    e = context_menu_entries(true, true);
    ASSERT_EQ(e.size(), 12u);
    EXPECT_TRUE(e[0].enabled && e[1].enabled);
    EXPECT_TRUE(e[4].separator_before);
    for (size_t i = 4; i < 12; ++i) {
        EXPECT_EQ(e[i].choice, i - 4);
        EXPECT_TRUE(e[i].shortcut.empty());
        EXPECT_TRUE(e[i].enabled);
    }
    EXPECT_EQ(e[4].label, "Insert row above");
    // The last label names what the choice would do, so a table with borders offers to hide them.
    EXPECT_EQ(e[11].label, "Hide borders");
    EXPECT_EQ(context_menu_entries(true, false)[11].label, "Show borders");

    set_ui_language(Language::Indonesian);
    // The entries are built again because the labels are fixed at the call, in the language set
    // then.
    e = context_menu_entries(true, false);
    const char* id_labels[] = {"Potong", "Salin", "Tempel", "Pilih semua", "Sisipkan baris di atas",
                               "Sisipkan baris di bawah", "Sisipkan kolom di kiri", "Sisipkan kolom di kanan",
                               "Hapus baris", "Hapus kolom", "Hapus tabel", "Tampilkan garis tepi"};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(e[i].label, id_labels[i]);
    EXPECT_EQ(e[3].shortcut, "Ctrl+A");
    EXPECT_EQ(context_menu_entries(true, true)[11].label, "Sembunyikan garis tepi");
    set_ui_language(Language::English);
}

// A 2 x 2 table, number 7, between two body paragraphs. Paragraph 0 is "before", 1 to 4 are the
// cells a to d, and 5 is "after"; the tests below use these numbers.
DocContent menu_table_doc() {
    DocContent c = new_document();
    c.paragraphs = {make_para("before"), make_cell_para("a", 7, 0, 0), make_cell_para("b", 7, 0, 1),
                    make_cell_para("c", 7, 1, 0), make_cell_para("d", 7, 1, 1), make_para("after")};
    c.tables[7] = TableInfo{{3000, 3000}, true};
    return c;
}

TEST(ContextMenu, TableFlagOfTheCaret) {
    Doc doc = make_doc(menu_table_doc());
    EXPECT_EQ(table_flag(doc), std::nullopt);
    doc.caret = {2, 0};
    EXPECT_EQ(table_flag(doc), true);
    doc.content.tables[7].borders = false;
    EXPECT_EQ(table_flag(doc), false);
    // The paragraphs are still cells, but without the table's entry there is no border flag to
    // report.
    doc.content.tables.clear();
    EXPECT_EQ(table_flag(doc), std::nullopt);
    doc.caret = {99, 0};  // clamped to the last paragraph
    EXPECT_EQ(table_flag(doc), std::nullopt);
}

TEST(ContextMenu, EveryChoiceIsCarriedOut) {
    FontRegistry::global().add_default_fonts();
    FakeClipboard clipboard;
    std::optional<InternalClipboard> slot;
    PageEditorContext ctx;
    ctx.clipboard = &slot;
    ctx.system_clipboard = &clipboard;
    // Every choice changes the table, so each starts from a new document with the caret in the
    // cell "a".
    auto fresh = [&] {
        Doc doc = make_doc(menu_table_doc());
        doc.anchor = doc.caret = {1, 0};
        return doc;
    };
    auto cells = [](const Doc& d) {
        size_t n = 0;
        for (const auto& p : d.content.paragraphs) n += p->table_cell.has_value();
        return n;
    };
    // Indexed by choice number. Four cells become 6 after inserting a row or a column (0 to 3), 2
    // after deleting one (4 and 5), and 0 after deleting the table (6).
    const size_t expected_cells[] = {6, 6, 6, 6, 2, 2, 0};
    for (ContextMenuChoice choice = 0; choice < 7; ++choice) {
        Doc doc = fresh();
        apply_context_menu_choice(doc, choice, ctx);
        EXPECT_EQ(cells(doc), expected_cells[choice]) << int(choice);
        EXPECT_EQ(doc.undo_stack.size(), 1u) << int(choice);
    }
    Doc doc = fresh();
    // Choice 7 flips the borders, which menu_table_doc() has switched on.
    apply_context_menu_choice(doc, 7, ctx);
    EXPECT_FALSE(doc.content.tables.at(7).borders);

    doc = fresh();
    doc.anchor = {0, 0};
    doc.caret = {0, 3};
    apply_context_menu_choice(doc, kChoiceCopy, ctx);
    EXPECT_EQ(clipboard.text, "bef");
    EXPECT_EQ(doc.content.para(0).size(), 6u);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->text, "bef");
    // The copy left "bef" selected, so the cut works on the same range and leaves "ore".
    apply_context_menu_choice(doc, kChoiceCut, ctx);
    EXPECT_EQ(text_of(doc.content.para(0)), "ore");
    // The system clipboard now differs from the editor's own slot, which still holds "bef". The
    // paste has to take the system's text.
    clipboard.text = "zz";
    doc.anchor = doc.caret = {5, 5};
    apply_context_menu_choice(doc, kChoicePaste, ctx);
    EXPECT_EQ(text_of(doc.content.para(5)), "afterzz");
    doc.goal_x = 12.0f;
    doc.last_undo_kind = UndoKind::Typing;
    apply_context_menu_choice(doc, kChoiceSelectAll, ctx);
    EXPECT_EQ(doc.anchor, (Position{0, 0}));
    // Offset 7 is the end of "afterzz", including the text just pasted.
    EXPECT_EQ(doc.caret, (Position{5, 7}));
    EXPECT_EQ(doc.last_undo_kind, UndoKind::None);
    // Select all keeps goal_x, unlike a click in the page, though both reset last_undo_kind.
    EXPECT_EQ(doc.goal_x, 12.0f);
    // Cut and copy without a selection do nothing.
    doc.anchor = doc.caret = {0, 0};
    // Counted from here, so the earlier copy and cut do not matter.
    clipboard.set_calls = 0;
    apply_context_menu_choice(doc, kChoiceCopy, ctx);
    apply_context_menu_choice(doc, kChoiceCut, ctx);
    EXPECT_EQ(clipboard.set_calls, 0);
}

TEST(ContextMenu, SelectAllEndsOnEmptyLastParagraph) {
    Doc doc = make_doc(doc_with({"a", ""}));
    PageEditorContext ctx;
    apply_context_menu_choice(doc, kChoiceSelectAll, ctx);
    EXPECT_EQ(doc.caret, (Position{1, 0}));
}

}  // namespace

TEST_F(PageEditorTest, LongDocumentShowsTheWindowBeforeItsFirstLayout) {
    auto long_doc = [] {
        DocContent c = new_document();
        c.paragraphs.clear();
        std::string text;
        // 120 characters in each paragraph; with 4500 of them the document is long enough for its
        // layout to be put off.
        for (int w = 0; w < 20; ++w) text += "words ";
        for (int i = 0; i < 4500; ++i) c.paragraphs.push_back(make_para(text));
        return c;
    };
    struct Case {
        bool with_input;
        bool laid_out_at_once;
    } cases[] = {{false, false}, {true, true}};
    // Without input the first two frames come up without a layout and ask for the next one at
    // once. An event cannot wait, so with "x" the first frame already lays out.
    for (const Case& c : cases) {
        open(long_doc());
        // A new harness for each case, so that ImGui has no memory of the window and its first
        // frames are really first frames.
        ImGuiHarness fresh;
        FrameInput in;
        if (c.with_input) in.events.push_back(text_event("x"));
        ctx = PageEditorContext{};
        ctx.input = &in;
        ctx.focus = &focus;
        ctx.painter = &painter;
        // Two frames show the window (ImGui draws a self-sizing window from its second frame).
        for (int frame = 0; frame < 2; ++frame) {
            painter.clear();
            // The context is reused between these frames, so an old request for a repaint is wiped
            // before each.
            ctx.repaint_after = -1.0;
            fresh.frame(in, [&] { show_page_editor(doc, ctx); });
            EXPECT_EQ(doc.layout != nullptr, c.laid_out_at_once) << c.with_input;
            EXPECT_EQ(painter.texts.empty(), !c.laid_out_at_once) << c.with_input;
            if (!c.laid_out_at_once) {
                EXPECT_EQ(ctx.repaint_after, 0.0);
            }
            // The text event belongs to the first frame alone; left in place it would be typed
            // again.
            in.events.clear();
        }
        // The next frame lays the pages out and paints them.
        ctx.repaint_after = -1.0;
        painter.clear();
        fresh.frame(in, [&] { show_page_editor(doc, ctx); });
        ASSERT_NE(doc.layout, nullptr);
        EXPECT_FALSE(painter.texts.empty());
    }
}

namespace {

// The lines of a layout as the page shows them.
std::vector<std::array<double, 5>> placed_lines(const DocLayout& layout) {
    // Everything is turned into double so that one array holds both counts and coordinates, and
    // two layouts can be compared with a single ==. The comparison is exact, with no tolerance.
    std::vector<std::array<double, 5>> out;
    for (const LineBox& l : layout.lines)
        out.push_back({static_cast<double>(l.paragraph), static_cast<double>(l.page), l.x, l.y,
                       static_cast<double>(l.char_count)});
    return out;
}

}  // namespace

// A layout made on another thread: a long document's frames show the window, asking for another
// frame a while later, until it is made; a short document, or a frame with input, waits for it.
// Either way the page shows the layout made on the spot.
TEST_F(PageEditorTest, ALayoutMadeAheadIsShownAsOneMadeOnTheSpot) {
    auto document = [](int paragraphs) {
        DocContent c = new_document();
        c.paragraphs.clear();
        std::string text;
        for (int w = 0; w < 20; ++w) text += "words ";
        for (int i = 0; i < paragraphs; ++i) c.paragraphs.push_back(make_para(text + std::to_string(i)));
        return c;
    };
    struct Case {
        int paragraphs;
        bool with_input;
        bool shown_at_once;
    } cases[] = {{4500, false, false}, {4500, true, true}, {3, false, true}};
    uint64_t tab = 100;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.paragraphs) + (c.with_input ? " with input" : "");
        open(document(c.paragraphs));
        doc.tab_id = ++tab;  // a tab of its own, as ImGui remembers each tab's first frames
        auto ahead = std::make_shared<LayoutAhead>();
        // The editor gets a pointer to this variable and empties it when it takes the layout. The
        // test keeps its own reference in ahead, so it can still call start().
        std::shared_ptr<LayoutAhead> handed_over = ahead;
        // The thread works on its own copy of the content, made before it starts, so the frame may
        // edit the document meanwhile.
        std::thread maker([ahead, copy = doc.content]() mutable {
            ahead->wait_for_start();
            ahead->run(std::move(copy), 1.0f);
        });
        auto frame = [&](bool with_input) {
            FrameInput in;
            if (with_input) in.events.push_back(text_event("x"));
            ctx = PageEditorContext{};
            ctx.input = &in;
            ctx.focus = &focus;
            ctx.painter = &painter;
            ctx.layout_ahead = &handed_over;
            painter.clear();
            gui.frame(in, [&] { show_page_editor(doc, ctx); });
        };
        frame(c.with_input);
        if (!c.shown_at_once) {
            EXPECT_EQ(doc.layout, nullptr) << label;
            EXPECT_TRUE(painter.texts.empty()) << label;
            // Above 0.0, so the next frame is wanted after a while and not at once: the layout is
            // being made elsewhere and frames in a row would gain nothing.
            EXPECT_GT(ctx.repaint_after, 0.0) << label;
            ahead->start();
            // Joining before the next frame makes sure that the layout is ready, so that frame
            // must show it. In the other cases the frame has already waited, and just the join is
            // left.
            maker.join();
            frame(false);
        } else {
            maker.join();
        }
        EXPECT_EQ(handed_over, nullptr) << "let go once taken; " << label;
        ASSERT_NE(doc.layout, nullptr) << label;
        EXPECT_FALSE(painter.texts.empty()) << label;
        // An empty cache, so the layout used for comparison takes nothing from earlier frames. It
        // is made from the content as it is now, so in the case with input the shown layout must
        // include the typed "x".
        GalleyCache fresh;
        const DocLayout want = layout_document(doc.content, doc.zoom, fresh);
        EXPECT_EQ(doc.layout->page_count, want.page_count) << label;
        EXPECT_EQ(doc.layout->para_first_line, want.para_first_line) << label;
        EXPECT_EQ(placed_lines(*doc.layout), placed_lines(want)) << label;
        if (c.with_input) {
            EXPECT_EQ(doc.content.para(0).chars.front(), U'x') << "typed into the laid-out document";
        }
    }
}
