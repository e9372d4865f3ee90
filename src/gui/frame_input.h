#pragma once
// One frame's input, in the order it happened. Shortcuts remove the presses they take; what is
// left goes to ImGui and to the page editor.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

struct ImGuiIO;

namespace quorvel {

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    friend bool operator==(KeyModifiers, KeyModifiers) = default;
};

KeyModifiers modifiers_from_sdl(uint16_t sdl_mod);

enum class InputKind : uint8_t {
    Text,           // typed text, control characters removed
    Key,            // a press (first or auto-repeat) or a release
    Copy,           // Ctrl+C
    Cut,            // Ctrl+X
    Paste,          // Ctrl+V, with the clipboard text read when the keys were pressed
    ImeCommit,      // text committed by an input method
    ImePreedit,     // the input method's composition so far (empty when it ends)
    PointerButton,  // a mouse button pressed or released
    Wheel,          // a scroll step that is not the zoom gesture
};

struct InputEvent {
    InputKind kind = InputKind::Text;
    std::string text;                              // Text, Paste, ImeCommit, ImePreedit
    SDL_Keycode key = SDLK_UNKNOWN;                // Key, Copy, Cut, Paste: the layout key
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // the physical key, for ImGui's key table
    bool pressed = false;                          // Key, PointerButton
    bool repeat = false;                           // Key, Copy, Cut, Paste
    KeyModifiers mods;                             // at the time of this event
    int button = 0;                                // PointerButton: SDL_BUTTON_LEFT, ...
    int clicks = 0;                                // PointerButton: 1 single, 2 double, ...
    float x = 0, y = 0;                            // PointerButton, Wheel: pointer position
    float wheel_x = 0, wheel_y = 0;                // Wheel: notches, positive up / right
    int preedit_cursor = 0;                        // ImePreedit: cursor in code points
};

struct FrameInput {
    std::vector<InputEvent> events;
    std::vector<std::string> dropped_files;  // in the order dropped
    float zoom_factor = 1.0f;                // Ctrl+wheel: x1.1 per notch up, /1.1 per notch down
    bool close_requested = false;            // the window system asked to close the window
    double time = 0.0;                       // seconds since the shell started
    float pointer_x = 0, pointer_y = 0;      // last known pointer position in the window
    uint32_t buttons_down = 0;               // SDL_BUTTON(...) mask, as of the last event
};

using ClipboardReader = std::function<std::optional<std::string>()>;

// What earlier events tell about the next ones, across batch ends: whether an input method is
// composing (its commit is not plain typing), and whether the last event was a press with Ctrl,
// Alt or Super, whose character X11 sends as a text event of its own right after it.
struct InputTracker {
    bool composing = false;
    bool text_follows_modified_press = false;
    SDL_Keycode pressed_key = SDLK_UNKNOWN;  // of that press
    bool right_alt_only = false;              // Alt was the right one alone: maybe AltGr
};

// Whether the text sent right after a press with Ctrl or Alt is the press's own character, which
// never types: Ctrl and Alt make shortcuts (or nothing), while AltGr (a right Alt alone) that
// gives another character than the key's own still types it.
bool text_is_modified_press_echo(const InputTracker& tracker, std::string_view text);

// Drops C0 controls, DEL and C1 controls (U+0080..U+009F); invalid UTF-8 becomes U+FFFD.
std::string strip_control_characters(std::string_view utf8);

// Appends what one SDL event means to the frame's input. read_clipboard is asked only for
// Ctrl+V. Returns false for events that carry no input (window events and the like).
bool append_sdl_event(FrameInput& input, const SDL_Event& event, const ClipboardReader& read_clipboard,
                      InputTracker& tracker);

// Removes every key press (first or repeat) for which take() is true; returns how many.
size_t consume_key_presses(FrameInput& input, const std::function<bool(const InputEvent&)>& take);

// Feeds what is left of a frame's input to ImGui 1.86 before its NewFrame (after the platform
// backend's own NewFrame, whose pointer state it replaces). A key or a pointer button pressed and
// released within one batch (a touchpad tap) would be lost by ImGui's polled tables, so such
// releases are held for the next frame; the feeder says when it needs one.
class ImGuiInputFeeder {
public:
    void feed(ImGuiIO& io, const FrameInput& input, KeyModifiers current_mods);
    bool needs_another_frame() const { return !held_releases_.empty() || held_buttons_ != 0; }
    void reset() {
        held_releases_.clear();
        held_buttons_ = 0;
    }

private:
    void feed_pointer(ImGuiIO& io, const FrameInput& input);

    std::vector<SDL_Scancode> held_releases_;
    uint32_t held_buttons_ = 0;  // SDL_BUTTON(...) mask of buttons whose state waits a frame
    uint32_t held_state_ = 0;    // their state once the wait is over
    uint32_t shown_buttons_ = 0;  // what ImGui was given last
};

}  // namespace quorvel
