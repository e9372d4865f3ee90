/*
 * Translates SDL events into one frame's ordered input record, then replays what is left of it
 * into ImGui's polled key and button tables. append_sdl_event runs once per event in arrival
 * order, and facts that must outlive a batch, such as an open composition, stay in the caller's
 * InputTracker. Presses removed through consume_key_presses before feed runs do not reach ImGui.
 * The feeder keeps its own state between frames, so that a press and release within one batch are
 * shown to ImGui on two successive frames.
 */
#include "gui/frame_input.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "core/utf8.h"

namespace quorvel {

// Each KMOD mask covers the left and the right key, so the side is lost here; code that must tell
// right Alt from left reads the raw mask, as note_key_press does.
KeyModifiers modifiers_from_sdl(uint16_t sdl_mod) {
    KeyModifiers m;
    m.ctrl = (sdl_mod & KMOD_CTRL) != 0;
    m.shift = (sdl_mod & KMOD_SHIFT) != 0;
    m.alt = (sdl_mod & KMOD_ALT) != 0;
    m.super = (sdl_mod & KMOD_GUI) != 0;
    return m;
}

std::string strip_control_characters(std::string_view utf8) {
    std::string out;
    for (char32_t cp : utf8_to_code_points(utf8)) {
        // The test runs on code points because bytes 0x80 to 0x9F also occur inside ordinary
        // characters: U+00C9 is C3 89 in UTF-8. Tab and newline are below 0x20 and go too.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
        append_utf8(out, cp);
    }
    return out;
}

namespace {

// Applied as a power of the notches, so steps multiply: two notches up give 1.21, and two down
// bring the factor back to 1.
constexpr float kZoomPerNotch = 1.1f;

void note_pointer(FrameInput& input, float x, float y) {
    input.pointer_x = x;
    input.pointer_y = y;
}

bool append_key(FrameInput& input, const SDL_KeyboardEvent& key, const ClipboardReader& read_clipboard) {
    InputEvent e;
    e.key = key.keysym.sym;
    e.scancode = key.keysym.scancode;
    e.pressed = key.type == SDL_KEYDOWN;
    e.repeat = key.repeat != 0;
    e.mods = modifiers_from_sdl(key.keysym.mod);
    e.kind = InputKind::Key;
    // Alt is excluded because some layouts report AltGr as Ctrl+Alt. Shift is not checked, so
    // Ctrl+Shift+C is a Copy as well. Releases stay plain Key events.
    if (e.pressed && e.mods.ctrl && !e.mods.alt) {
        if (e.key == SDLK_c) {
            e.kind = InputKind::Copy;
        } else if (e.key == SDLK_x) {
            e.kind = InputKind::Cut;
        } else if (e.key == SDLK_v) {
            // Read now: the clipboard may change before the frame runs.
            std::optional<std::string> text = read_clipboard ? read_clipboard() : std::nullopt;
            // With no reader, no text or empty text the press leaves no event at all, yet it still
            // counts as handled.
            if (!text || text->empty()) return true;
            e.kind = InputKind::Paste;
            e.text = std::move(*text);
        }
    }
    input.events.push_back(std::move(e));
    return true;
}

// The character a key gives without Shift, by its layout key; keypad keys by what they type.
std::optional<char32_t> own_character(SDL_Keycode key) {
    switch (key) {
        case SDLK_KP_PLUS: return U'+';
        case SDLK_KP_MINUS: return U'-';
        case SDLK_KP_MULTIPLY: return U'*';
        case SDLK_KP_DIVIDE: return U'/';
        case SDLK_KP_PERIOD: return U'.';
        case SDLK_KP_EQUALS: return U'=';
        // SDL numbers the keypad 1 to 9 and then 0, so 0 cannot join the range below, where keypad
        // 5 gives '1' + 4 = '5'.
        case SDLK_KP_0: return U'0';
        default: break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<char32_t>(U'1' + (key - SDLK_KP_1));
    // Keys without a character, such as arrows, carry the scancode bit. Keypad codes carry it too,
    // so they must be dealt with before this test. Enter, Tab and Escape fall below 0x20.
    if ((key & SDLK_SCANCODE_MASK) != 0 || key < 0x20) return std::nullopt;
    return static_cast<char32_t>(key);
}

// SDL's letter keycodes are lower case while Shift or Caps Lock may give capitals; without
// folding, 'E' would not match the key 'e'.
char32_t ascii_fold(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

void note_key_press(InputTracker& tracker, const SDL_KeyboardEvent& key) {
    const uint16_t mod = key.keysym.mod;
    // The Super key makes a chord for the desktop, never a character: X11 still sends the letter
    // when no desktop took the chord.
    tracker.text_follows_modified_press = key.type == SDL_KEYDOWN && (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
    tracker.pressed_key = key.keysym.sym;
    // Comparing the whole Alt mask with the right bit makes this false when left Alt is held as
    // well.
    tracker.right_alt_only = (mod & (KMOD_CTRL | KMOD_GUI)) == 0 && (mod & KMOD_ALT) == KMOD_RALT;
}

}  // namespace

// With right Alt alone, the E key giving "€" differs from its own 'e' and is typed, while "e" or
// "E" is an echo. With any other chord the text is an echo whatever it says. A key with no
// character of its own never matches, so its text is typed.
bool text_is_modified_press_echo(const InputTracker& tracker, std::string_view text) {
    if (!tracker.text_follows_modified_press) return false;
    if (!tracker.right_alt_only) return true;
    const auto typed = utf8_to_code_points(text);
    const std::optional<char32_t> own = own_character(tracker.pressed_key);
    return typed.size() == 1 && own && ascii_fold(typed[0]) == ascii_fold(*own);
}

bool append_sdl_event(FrameInput& input, const SDL_Event& event, const ClipboardReader& read_clipboard,
                      InputTracker& tracker) {
    // Only the event right after a press can be the text that press typed.
    const bool follows_modified_press = tracker.text_follows_modified_press;
    // Cleared for every event type, so even a mouse motion between the press and the text breaks
    // the link. The text case puts the saved value back just for its own check.
    tracker.text_follows_modified_press = false;
    switch (event.type) {
        case SDL_QUIT:
            input.close_requested = true;
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                input.close_requested = true;
                return true;
            }
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            note_key_press(tracker, event.key);
            return append_key(input, event.key, read_clipboard);
        case SDL_TEXTINPUT: {
            // The character of Ctrl+plus or Alt+F is not typing: the shortcut (or nothing) took
            // the press, in whichever batch this text arrives.
            tracker.text_follows_modified_press = follows_modified_press;
            const bool echo = !tracker.composing && text_is_modified_press_echo(tracker, event.text.text);
            tracker.text_follows_modified_press = false;
            if (echo) return true;
            InputEvent e;
            // The kind must be chosen before composing is cleared, or a commit would pass for
            // plain typing. The composition ends even if stripping leaves no text to queue.
            e.kind = tracker.composing ? InputKind::ImeCommit : InputKind::Text;
            tracker.composing = false;
            e.text = strip_control_characters(event.text.text);
            if (!e.text.empty()) input.events.push_back(std::move(e));
            return true;
        }
        case SDL_TEXTEDITING: {
            InputEvent e;
            e.kind = InputKind::ImePreedit;
            e.text = strip_control_characters(event.edit.text);
            e.preedit_cursor = event.edit.start;
            // An empty preedit matters only when a composition was open: it then goes through once
            // to end it, and further empty ones are dropped.
            if (e.text.empty() && !tracker.composing) return true;
            tracker.composing = !e.text.empty();
            input.events.push_back(std::move(e));
            return true;
        }
        case SDL_MOUSEMOTION:
            note_pointer(input, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            // A motion reports the whole button mask, so it replaces the record and also corrects
            // it after a missed press or release.
            input.buttons_down = event.motion.state;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputEvent e;
            e.kind = InputKind::PointerButton;
            e.pressed = event.type == SDL_MOUSEBUTTONDOWN;
            e.button = event.button.button;
            e.clicks = event.button.clicks;
            e.x = static_cast<float>(event.button.x);
            e.y = static_cast<float>(event.button.y);
            // SDL's button events carry no modifiers, so the current keyboard state is asked for.
            e.mods = modifiers_from_sdl(static_cast<uint16_t>(SDL_GetModState()));
            note_pointer(input, e.x, e.y);
            if (e.pressed) {
                input.buttons_down |= SDL_BUTTON(e.button);
            } else {
                input.buttons_down &= ~SDL_BUTTON(e.button);
            }
            input.events.push_back(std::move(e));
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float dx = event.wheel.preciseX;
            float dy = event.wheel.preciseY;
            // Undoes the flipped direction, so that positive dy means up for both zooming and
            // scrolling.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            KeyModifiers mods = modifiers_from_sdl(static_cast<uint16_t>(SDL_GetModState()));
            if (mods.ctrl) {
                // The zoom gesture; it never scrolls.
                input.zoom_factor *= std::pow(kZoomPerNotch, dy);
                return true;
            }
            InputEvent e;
            e.kind = InputKind::Wheel;
            e.wheel_x = dx;
            e.wheel_y = dy;
            e.mods = mods;
            // The wheel position is the last one noted from a motion or button event, so events
            // must be appended in the order they came.
            e.x = input.pointer_x;
            e.y = input.pointer_y;
            input.events.push_back(std::move(e));
            return true;
        }
        case SDL_DROPFILE:
            if (event.drop.file != nullptr) input.dropped_files.emplace_back(event.drop.file);
            return true;
        default:
            return false;
    }
}

// The kind and press tests come first, so take() never sees a release, nor a Copy, Cut or Paste,
// which have kinds of their own.
size_t consume_key_presses(FrameInput& input, const std::function<bool(const InputEvent&)>& take) {
    return std::erase_if(input.events,
                         [&](const InputEvent& e) { return e.kind == InputKind::Key && e.pressed && take(e); });
}

void ImGuiInputFeeder::feed(ImGuiIO& io, const FrameInput& input, KeyModifiers current_mods) {
    constexpr int kKeyCount = static_cast<int>(IM_ARRAYSIZE(io.KeysDown));
    auto valid = [&](SDL_Scancode sc) { return sc > SDL_SCANCODE_UNKNOWN && static_cast<int>(sc) < kKeyCount; };

    // Last frame's held releases come before this batch's events; done afterwards, they would wipe
    // out a new press of the same key.
    for (SDL_Scancode sc : held_releases_) io.KeysDown[sc] = false;
    held_releases_.clear();

    std::vector<SDL_Scancode> pressed_now;
    std::optional<KeyModifiers> press_mods;
    auto press = [&](const InputEvent& e) {
        if (!valid(e.scancode)) return;
        io.KeysDown[e.scancode] = true;
        pressed_now.push_back(e.scancode);
        // ImGui has one set of modifiers per frame, so the last press in the batch decides it.
        press_mods = e.mods;
    };

    for (const InputEvent& e : input.events) {
        switch (e.kind) {
            case InputKind::Text:
            case InputKind::ImeCommit:
                io.AddInputCharactersUTF8(e.text.c_str());
                break;
            case InputKind::Key:
                if (e.pressed) {
                    press(e);
                } else if (valid(e.scancode)) {
                    // For a key pressed and let go in this batch, KeysDown stays true for this
                    // frame and the release waits for the next feed. A key that went down in an
                    // earlier frame is released at once.
                    if (std::find(pressed_now.begin(), pressed_now.end(), e.scancode) != pressed_now.end()) {
                        held_releases_.push_back(e.scancode);
                    } else {
                        io.KeysDown[e.scancode] = false;
                    }
                }
                break;
            case InputKind::Copy:
            case InputKind::Cut:
            case InputKind::Paste:
                // The clipboard kinds still set the physical key, so ImGui sees the C, X or V of
                // the chord.
                press(e);
                break;
            case InputKind::Wheel:
                io.MouseWheel += e.wheel_y;
                io.MouseWheelH += e.wheel_x;
                break;
            case InputKind::ImePreedit:
            case InputKind::PointerButton:
                break;
        }
    }
    // A shortcut pressed and let go within one frame must still reach ImGui with its modifiers.
    KeyModifiers mods = press_mods ? *press_mods : current_mods;
    io.KeyCtrl = mods.ctrl;
    io.KeyShift = mods.shift;
    io.KeyAlt = mods.alt;
    io.KeySuper = mods.super;
    feed_pointer(io, input);
}

void ImGuiInputFeeder::feed_pointer(ImGuiIO& io, const FrameInput& input) {
    // The frame's own record follows every motion, also while the window lacks the keyboard focus
    // or a drag holds the pointer outside it, where a polled position lags behind.
    io.MousePos = ImVec2(input.pointer_x, input.pointer_y);
    // Starts from what ImGui was last given, with each held button moved on to the state it was
    // waiting to show.
    uint32_t shown = (shown_buttons_ & ~held_buttons_) | (held_state_ & held_buttons_);
    held_buttons_ = 0;
    held_state_ = 0;
    // ImGui sees one change of each button per frame: the first of this batch now, the state the
    // batch ended in on the next frame.
    uint32_t changed = 0;
    for (const InputEvent& e : input.events) {
        // SDL_BUTTON shifts by the number less one, so the range keeps the shift valid.
        if (e.kind != InputKind::PointerButton || e.button < 1 || e.button > 31) continue;
        const uint32_t mask = SDL_BUTTON(e.button);
        if ((changed & mask) != 0) continue;
        if (((shown & mask) != 0) != e.pressed) {
            shown ^= mask;
            changed |= mask;
        }
    }
    // A tap with the left button from rest sets shown and changed to 1 while buttons_down is 0, so
    // pending is 1 and the held state 0. ImGui gets the press now, and the next call starts with
    // the button up.
    const uint32_t pending = changed & (shown ^ input.buttons_down);
    held_buttons_ = pending;
    held_state_ = input.buttons_down & pending;
    // Buttons without a change event in this batch take the recorded state directly; changed ones
    // keep their first change.
    shown = (shown & changed) | (input.buttons_down & ~changed);
    shown_buttons_ = shown;
    for (int b = 0; b < 3; ++b) {
        // ImGui orders its buttons left, right, middle, whereas SDL numbers the middle one before
        // the right.
        const uint32_t mask = SDL_BUTTON(b == 0 ? SDL_BUTTON_LEFT : b == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
        io.MouseDown[b] = (shown & mask) != 0;
    }
}

}  // namespace quorvel
