/*
 * Builds SDL events by hand and passes them one at a time through append_sdl_event, then checks
 * the FrameInput that they add up to. An InputTracker lives on between the calls, because what a
 * text event means depends on the press or composition before it. Later tests start from a
 * finished FrameInput instead: consume_key_presses takes shortcuts out first, and ImGuiInputFeeder
 * hands what is left to an ImGui context that has no window. The last test follows the keyboard
 * focus between a page editor and ImGui's text fields.
 */
#include "gui/frame_input.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/focus.h"

namespace quorvel {
namespace {

// The modifiers travel inside the event, so a test can give each press its own without touching
// SDL's global modifier state.
SDL_Event key_event(bool down, SDL_Keycode key, SDL_Scancode sc, uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text stays terminated
    // even when strncpy cuts it.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event editing_event(const char* text, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    e.edit.start = start;
    return e;
}

SDL_Event wheel_event(float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The whole-number field drops any fraction, which only preciseY keeps: 0.5 gives y 0 and
    // preciseY 0.5.
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseY = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SDL_Event button_event(bool down, int button, int clicks, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL's modifier state is global to the process. It is cleared before and after each test so that
// a Ctrl set for a wheel event can't leak into the next one.
class FrameInputTest : public ::testing::Test {
protected:
    void SetUp() override { SDL_SetModState(KMOD_NONE); }
    void TearDown() override { SDL_SetModState(KMOD_NONE); }

    // Every event of a test goes through the same tracker, in order, as the events of a real
    // window would.
    void add(const SDL_Event& e) { append_sdl_event(input, e, reader, ime); }

    FrameInput input;
    InputTracker ime;
    int clipboard_reads = 0;
    // An empty optional plays a clipboard with nothing to paste.
    std::optional<std::string> clipboard = std::string("pasted text");
    // Reads the member when it is called, not when the fixture is built, so a test can change the
    // clipboard between two pastes. The count shows when a read took place.
    ClipboardReader reader = [this] {
        ++clipboard_reads;
        return clipboard;
    };
};

TEST(StripControlCharacters, DropsC0DelAndC1) {
    // U+009F is the last C1 control and goes; U+00A0, right after it, stays. The literal is split
    // after \x7F because a hex escape would take the following d as another digit.
    EXPECT_EQ(strip_control_characters("a\tb\nc\x7F" "d\u0085e\u009Ff\u00A0g"), "abcdef\u00A0g");
    EXPECT_EQ(strip_control_characters("\x01\x1F"), "");
    // The emoji's UTF-8 bytes are F0 9F 98 80, three of them within 80 to 9F. The filter therefore
    // has to judge code points: one that went by bytes would tear the character apart.
    EXPECT_EQ(strip_control_characters("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf\u00E9 \U0001F600");
}

TEST_F(FrameInputTest, KeysKeepOrderRepeatAndTheirOwnModifiers) {
    add(key_event(true, SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL));
    add(key_event(true, SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, true));
    add(key_event(false, SDLK_z, SDL_SCANCODE_Z, KMOD_NONE));
    // The key release stands between the last Ctrl press and this text, so the text counts as
    // typed; only its control character is dropped.
    add(text_event("a\x01"));
    ASSERT_EQ(input.events.size(), 4u);
    const auto& e = input.events;
    EXPECT_EQ(e[0].kind, InputKind::Key);
    EXPECT_TRUE(e[0].pressed);
    EXPECT_FALSE(e[0].repeat);
    EXPECT_EQ(e[0].mods, (KeyModifiers{.ctrl = true}));
    EXPECT_TRUE(e[1].repeat);
    EXPECT_EQ(e[1].mods, (KeyModifiers{.ctrl = true, .shift = true}));
    EXPECT_FALSE(e[2].pressed);
    EXPECT_EQ(e[3].kind, InputKind::Text);
    EXPECT_EQ(e[3].text, "a");
}

// X11 sends the character of a press as a text event right after it, also with Ctrl or Alt held.
TEST_F(FrameInputTest, TheCharacterOfAPressWithCtrlOrAltNeverTypes) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        uint16_t mod;
        const char* text;
        bool types;
    };
    // The right Alt rows tell Alt from AltGr by the character that arrives. With KMOD_RALT alone,
    // "e" from the E key is the key's own character and is dropped, while "@" from the Q key can
    // only come from AltGr and is typed.
    const std::vector<Case> cases = {
        {"Ctrl+plus (Shift+equals on the main row)", SDLK_EQUALS, KMOD_LCTRL | KMOD_LSHIFT, "+", false},
        {"Ctrl+minus", SDLK_MINUS, KMOD_LCTRL, "-", false},
        {"Ctrl+equals", SDLK_EQUALS, KMOD_RCTRL, "=", false},
        {"Ctrl+0", SDLK_0, KMOD_LCTRL, "0", false},
        {"Ctrl+Alt+1", SDLK_1, KMOD_LCTRL | KMOD_LALT, "1", false},
        {"Ctrl+keypad plus", SDLK_KP_PLUS, KMOD_LCTRL, "+", false},
        {"Alt+F", SDLK_f, KMOD_LALT, "f", false},
        {"Alt+Shift+F", SDLK_f, KMOD_LALT | KMOD_LSHIFT, "F", false},
        {"Alt+Shift+1", SDLK_1, KMOD_LALT | KMOD_LSHIFT, "!", false},
        {"right Alt+E", SDLK_e, KMOD_RALT, "e", false},
        {"right Alt+keypad minus", SDLK_KP_MINUS, KMOD_RALT, "-", false},
        {"AltGr+Q gives @", SDLK_q, KMOD_RALT, "@", true},
        {"AltGr+E gives the euro sign", SDLK_e, KMOD_RALT | KMOD_MODE, "\u20AC", true},
        {"Shift+1 types", SDLK_1, KMOD_LSHIFT, "!", true},
        {"a plain key types", SDLK_x, KMOD_NONE, "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the collected input starts anew; the tracker carries over, so a press must not
        // leave anything behind that changes the next case.
        input = {};
        add(key_event(true, c.key, SDL_GetScancodeFromKey(c.key), c.mod));
        add(text_event(c.text));
        add(key_event(false, c.key, SDL_GetScancodeFromKey(c.key), c.mod));
        // Press, text and release make three events; without the text, two remain.
        ASSERT_EQ(input.events.size(), c.types ? 3u : 2u);
        if (c.types) {
            EXPECT_EQ(input.events[1].kind, InputKind::Text);
            EXPECT_EQ(input.events[1].text, c.text);
        }
    }
    // Only the text right after the press is its own: the next one is typed.
    input = {};
    add(key_event(true, SDLK_0, SDL_SCANCODE_0, KMOD_LCTRL));
    add(text_event("0"));
    add(text_event("0"));
    // The press and the second "0": the first one was dropped and used up the press's claim on
    // text.
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_EQ(input.events[1].text, "0");
    // An input method's commit after such a press stays the method's.
    input = {};
    add(key_event(true, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL));
    add(editing_event("ni", 2));
    add(text_event("\u4F60"));
    ASSERT_EQ(input.events.size(), 3u);
    EXPECT_EQ(input.events[2].kind, InputKind::ImeCommit);
}

TEST_F(FrameInputTest, CtrlCXVBecomeClipboardEventsAndPasteReadsAtOnce) {
    add(key_event(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL));
    add(key_event(true, SDLK_x, SDL_SCANCODE_X, KMOD_RCTRL));
    EXPECT_EQ(clipboard_reads, 0);
    add(key_event(true, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL));
    EXPECT_EQ(clipboard_reads, 1);
    // The event holds the text as it was at the key press, so a change before the frame is handled
    // can't alter what is pasted.
    clipboard = "changed later";
    ASSERT_EQ(input.events.size(), 3u);
    EXPECT_EQ(input.events[0].kind, InputKind::Copy);
    EXPECT_EQ(input.events[1].kind, InputKind::Cut);
    EXPECT_EQ(input.events[2].kind, InputKind::Paste);
    EXPECT_EQ(input.events[2].text, "pasted text");

    clipboard.reset();
    add(key_event(true, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL));
    EXPECT_EQ(input.events.size(), 3u) << "nothing to paste: no event";

    // The clipboard shortcuts want Ctrl without Alt, so this press and the plain C both stay
    // ordinary keys.
    add(key_event(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT));
    add(key_event(true, SDLK_c, SDL_SCANCODE_C, KMOD_NONE));
    ASSERT_EQ(input.events.size(), 5u);
    EXPECT_EQ(input.events[3].kind, InputKind::Key) << "Ctrl+Alt+C is a plain key";
    EXPECT_EQ(input.events[4].kind, InputKind::Key);
}

TEST_F(FrameInputTest, CtrlWheelZoomsAndNeverScrolls) {
    // A wheel event has no modifier field of its own, so Ctrl has to be set in SDL's global state.
    SDL_SetModState(KMOD_LCTRL);
    add(wheel_event(1));
    add(wheel_event(1));
    // Each notch multiplies by 1.1, so two give 1.21, and one notch back divides to 1.1 again.
    EXPECT_NEAR(input.zoom_factor, 1.21f, 1e-5);
    add(wheel_event(-1));
    EXPECT_NEAR(input.zoom_factor, 1.1f, 1e-5);
    EXPECT_TRUE(input.events.empty());

    SDL_SetModState(KMOD_NONE);
    add(wheel_event(-2));
    ASSERT_EQ(input.events.size(), 1u);
    EXPECT_EQ(input.events[0].kind, InputKind::Wheel);
    EXPECT_EQ(input.events[0].wheel_y, -2.0f);
    EXPECT_NEAR(input.zoom_factor, 1.1f, 1e-5);
}

TEST_F(FrameInputTest, ImeCommitIsToldApartFromTyping) {
    add(editing_event("ni", 2));
    add(editing_event("nih", 3));
    add(text_event("\u4F60"));
    // The commit ended the composition, so the next text is ordinary typing again.
    add(text_event("x"));
    add(editing_event("", 0));  // no composition going on: nothing
    ASSERT_EQ(input.events.size(), 4u);
    EXPECT_EQ(input.events[0].kind, InputKind::ImePreedit);
    EXPECT_EQ(input.events[1].text, "nih");
    EXPECT_EQ(input.events[1].preedit_cursor, 3);
    EXPECT_EQ(input.events[2].kind, InputKind::ImeCommit);
    EXPECT_EQ(input.events[2].text, "\u4F60");
    EXPECT_EQ(input.events[3].kind, InputKind::Text);
}

TEST_F(FrameInputTest, PointerButtonsWithClickCountsDropsAndClose) {
    add(button_event(true, SDL_BUTTON_LEFT, 2, 40, 50));
    // buttons_down is a bit mask, one bit per button, as SDL_BUTTON makes it.
    EXPECT_EQ(input.buttons_down, SDL_BUTTON(SDL_BUTTON_LEFT));
    add(button_event(false, SDL_BUTTON_LEFT, 2, 41, 50));
    EXPECT_EQ(input.buttons_down, 0u);
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_EQ(input.events[0].clicks, 2);
    EXPECT_TRUE(input.events[0].pressed);
    EXPECT_EQ(input.pointer_x, 41.0f);

    // The paths lie in arrays on the stack, so append_sdl_event has to copy them and must leave
    // freeing to its caller.
    char a[] = "/tmp/a.docx", b[] = "/tmp/b.png";
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = a;
    add(drop);
    drop.drop.file = b;
    add(drop);
    EXPECT_EQ(input.dropped_files, (std::vector<std::string>{"/tmp/a.docx", "/tmp/b.png"}));

    EXPECT_FALSE(input.close_requested);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    add(close);
    EXPECT_TRUE(input.close_requested);
}

TEST_F(FrameInputTest, ConsumeTakesOnlyMatchingPresses) {
    add(key_event(true, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL));
    add(key_event(true, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, true));
    add(key_event(false, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL));
    add(key_event(true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE));
    // The predicate fits all three S events, yet the release isn't taken: the count of 2 is the
    // first press and its repeat.
    size_t n = consume_key_presses(input, [](const InputEvent& e) { return e.key == SDLK_s && e.mods.ctrl; });
    EXPECT_EQ(n, 2u);
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_FALSE(input.events[0].pressed) << "the release stays";
    EXPECT_EQ(input.events[1].key, SDLK_a);
}

// Runs ImGui without a window or renderer. It needs a display size, a time step and a built font
// atlas before NewFrame may be called.
class ImGuiHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves its settings, so no test depends on a
        // file left by another.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect of building the font atlas; the pixels aren't used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // Sets the scancode but no keycode, since the scancode is what the tests look up in KeysDown.
    static InputEvent key(bool pressed, SDL_Scancode sc, KeyModifiers mods = {}) {
        InputEvent e;
        e.kind = InputKind::Key;
        e.pressed = pressed;
        e.scancode = sc;
        e.mods = mods;
        return e;
    }

    ImGuiContext* context = nullptr;
    ImGuiInputFeeder feeder;
};

TEST_F(ImGuiHeadless, FeedsTextKeysAndWheelButNotWhatWasConsumed) {
    FrameInput input;
    input.events.push_back(key(true, SDL_SCANCODE_S, {.ctrl = true}));
    InputEvent text;
    text.kind = InputKind::Text;
    text.text = "h\u00E9";
    input.events.push_back(text);
    InputEvent wheel;
    wheel.kind = InputKind::Wheel;
    wheel.wheel_y = -1;
    input.events.push_back(wheel);
    // Has to come before feed: a press that is still in the list would reach ImGui as well.
    consume_key_presses(input, [](const InputEvent& e) { return e.scancode == SDL_SCANCODE_S; });

    ImGuiIO& io = ImGui::GetIO();
    feeder.feed(io, input, {});
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_S]);
    // Two characters from three bytes: the UTF-8 text is decoded, and the bytes C3 A9 arrive as
    // the single code point E9.
    ASSERT_EQ(io.InputQueueCharacters.Size, 2);
    EXPECT_EQ(io.InputQueueCharacters[0], 'h');
    EXPECT_EQ(io.InputQueueCharacters[1], 0xE9);
    EXPECT_EQ(io.MouseWheel, -1.0f);
    EXPECT_FALSE(feeder.needs_another_frame());
}

// KeysDown holds a state, not events, so a press and release applied in the same feed would leave
// no trace. The releases are held back, that of Ctrl too, or ImGui would see A without its
// modifier.
TEST_F(ImGuiHeadless, AQuickPressIsHeldForOneFrameWithItsModifiers) {
    FrameInput input;
    input.events.push_back(key(true, SDL_SCANCODE_A, {.ctrl = true}));
    input.events.push_back(key(false, SDL_SCANCODE_A));
    input.events.push_back(key(false, SDL_SCANCODE_LCTRL));
    ImGuiIO& io = ImGui::GetIO();
    feeder.feed(io, input, {});
    EXPECT_TRUE(io.KeysDown[SDL_SCANCODE_A]);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_TRUE(feeder.needs_another_frame());

    // A whole ImGui frame runs while the key is down; only then may the feeder let it go.
    ImGui::NewFrame();
    ImGui::EndFrame();
    // The input is empty, so the releases come from what the feeder kept. This is why it asks for
    // another frame: no new event may arrive to cause one.
    feeder.feed(io, FrameInput{}, {});
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_A]);
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_FALSE(feeder.needs_another_frame());
}

TEST(FocusRegistry, TextFieldsTakeAndReleaseTheKeyboard) {
    FocusRegistry focus;
    EXPECT_TRUE(focus.is_none());
    focus.focus_page_editor(7);
    EXPECT_TRUE(focus.page_editor_has_focus(7));
    EXPECT_FALSE(focus.page_editor_has_focus(8));
    // The same call with false acts by who holds the focus: a page editor keeps it, a text field
    // gives it up. Afterwards nobody has it; it doesn't go back to editor 7 by itself.
    focus.sync_with_imgui(false);
    EXPECT_TRUE(focus.page_editor_has_focus(7)) << "the editor keeps the focus while no field is active";
    focus.sync_with_imgui(true);
    EXPECT_EQ(focus.current().kind, FocusKind::TextField);
    focus.sync_with_imgui(false);
    EXPECT_TRUE(focus.is_none());
}

}  // namespace
}  // namespace quorvel
