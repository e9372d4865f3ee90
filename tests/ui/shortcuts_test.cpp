/*
 * Checks how a frame's key and text events become commands: keyboard_shortcuts takes the events it
 * understands out of FrameInput, appends commands to the output and leaves the rest for the
 * widgets. A flag says whether editing shortcuts take part, and the focus rule for allowing them
 * is tested beside it. Expected commands are mostly given as index numbers of the Command variant,
 * so inserting or reordering its alternatives changes the numbers here. The last test covers the
 * rounding of a zoom gesture.
 */
#include <gtest/gtest.h>

#include "ui/shortcut_match.h"
#include "ui/shortcuts.h"

using namespace quorvel;

namespace {

InputEvent press(SDL_Keycode key, bool ctrl, bool shift = false, bool alt = false, bool repeat = false) {
    InputEvent e;
    e.kind = InputKind::Key;
    e.key = key;
    e.pressed = true;
    e.repeat = repeat;
    e.mods = KeyModifiers{ctrl, shift, alt, false};
    return e;
}

InputEvent text(const char* t) {
    InputEvent e;
    e.kind = InputKind::Text;
    e.text = t;
    return e;
}

std::vector<size_t> kinds_for(std::vector<InputEvent> events, bool editing = true) {
    FrameInput input;
    input.events = std::move(events);
    std::vector<Command> out;
    keyboard_shortcuts(input, editing, out);
    std::vector<size_t> kinds;
    for (const auto& c : out) kinds.push_back(c.index());
    return kinds;
}

}  // namespace

// Each press is tried alone. Modifiers choose the command: Ctrl+S gives 3 and Ctrl+Shift+S gives
// 4, Ctrl+M gives 26 and Ctrl+Alt+M gives 34. An extra modifier does not always matter, though:
// Alt+F3 gives 15 just as F3 does.
TEST(Shortcuts, EveryRowGivesItsCommand) {
    struct Case {
        const char* name;
        InputEvent e;
        size_t kind;
    } cases[] = {
        {"Ctrl+Shift+S", press(SDLK_s, true, true), 4},   {"Ctrl+S", press(SDLK_s, true), 3},
        {"Ctrl+N", press(SDLK_n, true), 0},               {"Ctrl+O", press(SDLK_o, true), 1},
        {"Ctrl+W", press(SDLK_w, true), 5},               {"Ctrl+F4", press(SDLK_F4, true), 5},
        {"Ctrl+Tab", press(SDLK_TAB, true), 52},          {"Ctrl+F", press(SDLK_f, true), 13},
        {"Ctrl+H", press(SDLK_h, true), 14},              {"Shift+F3", press(SDLK_F3, false, true), 16},
        {"F3", press(SDLK_F3, false), 15},                {"Alt+F3", press(SDLK_F3, false, false, true), 15},
        {"Ctrl+Plus (keypad)", press(SDLK_KP_PLUS, true), 43},
        {"Ctrl+Equals", press(SDLK_EQUALS, true), 43},    {"Ctrl+Shift+Equals", press(SDLK_EQUALS, true, true), 43},
        {"Ctrl+Minus", press(SDLK_MINUS, true), 44},      {"Ctrl+0", press(SDLK_0, true), 45},
        {"Ctrl+Shift+Z", press(SDLK_z, true, true), 8},   {"Ctrl+Z", press(SDLK_z, true), 7},
        {"Ctrl+Y", press(SDLK_y, true), 8},               {"Ctrl+A", press(SDLK_a, true), 12},
        {"Ctrl+B", press(SDLK_b, true), 17},              {"Ctrl+I", press(SDLK_i, true), 17},
        {"Ctrl+U", press(SDLK_u, true), 17},              {"Ctrl+Space", press(SDLK_SPACE, true), 18},
        {"Ctrl+Shift+L", press(SDLK_l, true, true), 25},  {"Ctrl+L", press(SDLK_l, true), 24},
        {"Ctrl+E", press(SDLK_e, true), 24},              {"Ctrl+R", press(SDLK_r, true), 24},
        {"Ctrl+J", press(SDLK_j, true), 24},              {"Ctrl+Shift+M", press(SDLK_m, true, true), 26},
        {"Ctrl+M", press(SDLK_m, true), 26},              {"Ctrl+]", press(SDLK_RIGHTBRACKET, true), 21},
        {"Ctrl+[", press(SDLK_LEFTBRACKET, true), 21},    {"Ctrl+Alt+1", press(SDLK_1, true, false, true), 28},
        {"Ctrl+Alt+2", press(SDLK_2, true, false, true), 28}, {"Ctrl+Alt+3", press(SDLK_3, true, false, true), 28},
        {"Ctrl+Alt+M", press(SDLK_m, true, false, true), 34}, {"Ctrl+Shift+N", press(SDLK_n, true, true), 28},
        {"Ctrl+1", press(SDLK_1, true), 27},              {"Ctrl+5", press(SDLK_5, true), 27},
        {"Ctrl+2", press(SDLK_2, true), 27},
    };
    for (const auto& c : cases) EXPECT_EQ(kinds_for({c.e}), std::vector<size_t>{c.kind}) << c.name;
}

TEST(Shortcuts, PayloadsAndRefusals) {
    FrameInput input;
    // Ctrl+Alt+1, Ctrl+B and Ctrl+F3: two of them match, and the character style comes out first
    // although it was pressed second.
    input.events = {press(SDLK_1, true, false, true), press(SDLK_b, true), press(SDLK_F3, true)};
    std::vector<Command> out;
    keyboard_shortcuts(input, true, out);
    ASSERT_EQ(out.size(), 2u);
    // Commands follow the table's order, not the order of the presses.
    EXPECT_EQ(std::get<cmd::ToggleCharStyle>(out[0]).style, 0);
    EXPECT_EQ(std::get<cmd::SetParagraphStyle>(out[1]).value, StyleKind::Heading1);
    // Ctrl+F3 matches nothing and stays for the widgets.
    ASSERT_EQ(input.events.size(), 1u);
    EXPECT_EQ(input.events[0].key, SDLK_F3);
}

TEST(Shortcuts, RepeatsGiveOneCommandAndConsumedTextIsDropped) {
    // The second press is an auto-repeat of the first in the same frame, and 7 comes out once.
    EXPECT_EQ(kinds_for({press(SDLK_z, true), press(SDLK_z, true, false, false, true)}), std::vector<size_t>{7});
    FrameInput input;
    // Ctrl+1 is taken together with the text "1" that follows it, so the shortcut does not also
    // type a digit; the press of x and its text stay, in that order.
    input.events = {press(SDLK_1, true), text("1"), press(SDLK_x, false), text("x")};
    std::vector<Command> out;
    keyboard_shortcuts(input, true, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(input.events.size(), 2u);  // the editor still sees x typed
    EXPECT_EQ(input.events[1].text, "x");
}

TEST(Shortcuts, EditingGroupNeedsEditorOrNoFocus) {
    // With a text field focused, Ctrl+A and Ctrl+Z stay for it; Ctrl+S and F3 still act.
    FrameInput input;
    input.events = {press(SDLK_a, true), press(SDLK_z, true), press(SDLK_s, true), press(SDLK_F3, false)};
    std::vector<Command> out;
    keyboard_shortcuts(input, false, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].index(), 3u);
    EXPECT_EQ(out[1].index(), 15u);
    EXPECT_EQ(input.events.size(), 2u);

    // A focused text field is the one state here that blocks editing shortcuts; no focus, the
    // shown tab's editor and another tab's editor all allow them.
    FocusRegistry focus;
    EXPECT_TRUE(editing_shortcuts_allowed(focus, std::nullopt));
    focus.focus_page_editor(4);
    EXPECT_TRUE(editing_shortcuts_allowed(focus, 4));
    // The editor of a tab that is no longer shown holds nothing.
    EXPECT_TRUE(editing_shortcuts_allowed(focus, 5));
    EXPECT_TRUE(editing_shortcuts_allowed(focus, std::nullopt));
    focus.focus_text_field();
    EXPECT_FALSE(editing_shortcuts_allowed(focus, 4));
    EXPECT_FALSE(editing_shortcuts_allowed(focus, std::nullopt));
}

TEST(ZoomGesture, Rounding) {
    struct Case { float zoom, factor; std::optional<float> out; } cases[] = {
        {1.0f, 1.0005f, std::nullopt}, {1.0f, 1.1f, 1.1f}, {3.9f, 1.2f, 4.0f},
        {0.3f, 0.5f, 0.25f},           {1.0f, 1.125f, 1.13f}, {1.0f, NAN, std::nullopt},
    };
    for (const auto& c : cases) {
        auto z = zoom_after_gesture(c.zoom, c.factor);
        // ASSERT, so that a mismatch ends the test before c.out is dereferenced while empty.
        ASSERT_EQ(z.has_value(), c.out.has_value()) << c.zoom << " x " << c.factor;
        if (z) {
            EXPECT_FLOAT_EQ(*z, *c.out) << c.zoom << " x " << c.factor;
        }
    }
}
