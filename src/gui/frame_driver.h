#pragma once
// One frame's work and the decision when the next one runs, apart from the window: the shell
// drives it with SDL's events, its clock and its renderer; tests drive it with scripted event
// batches and a fake clock, without a window.
#include <cstdint>
#include <functional>

#include <SDL.h>

#include "gui/frame_input.h"

struct ImDrawData;

namespace quorvel {

class ShellContext;
class ShellApp;

// A digest of everything a frame hands to the renderer; equal digests paint the same picture.
uint64_t picture_digest(const ImDrawData* data);

// Whether an ImGui window shows only from its next frame (a new tooltip, a menu that just
// opened): then the picture is not yet the one the state asks for.
bool imgui_windows_settling();

class FrameDriver {
public:
    struct Platform {
        std::function<void()> new_frame;           // before ImGui::NewFrame: size, delta time
        std::function<void(ImDrawData*)> render;  // after ImGui::Render, when the picture changed
    };

    FrameDriver(ShellContext& context, ShellApp& app) : context_(context), app_(app) {}

    // Adds an SDL event to the coming frame's input. Returns true when the batch is to end after
    // it: the keys that follow a shortcut or a click must see what it changed.
    bool take_event(const SDL_Event& event, const ClipboardReader& read_clipboard);
    // Something outside the input (another thread, a signal) asks for a frame.
    void request_frame() {
        frame_due_ = true;
        had_events_ = true;
    }

    // Whether a frame is due at this time; never while the window is hidden, save to answer a
    // request to close it.
    bool frame_due(double now) const;
    // The latest time to wake up without an event; negative: nothing is waiting.
    double wake_time() const;
    // The previous frame left input for ImGui that must be shown on its own frame first.
    bool holds_input() const { return feeder_.needs_another_frame(); }

    // Runs one frame at the time given. Returns false when the window is to close.
    bool run_frame(double now, const Platform& platform);

    // Forgets what ImGui was to be given later (after input was thrown away).
    void forget_held_input() { feeder_.reset(); }

    // Frames handed to the renderer: those whose picture differed from the one on the screen.
    uint64_t frames_drawn() const { return frames_drawn_; }

private:
    ShellContext& context_;
    ShellApp& app_;
    ImGuiInputFeeder feeder_;
    InputTracker tracker_;
    bool frame_due_ = true;
    bool had_events_ = true;  // the window's first frame settles like one after input
    uint64_t last_picture_ = 0;  // the picture on the screen
    bool must_draw_ = true;      // the screen lost it
    uint64_t textures_drawn_ = 0;  // the textures' content_changes() when it was drawn
    uint64_t frames_drawn_ = 0;
    int follow_ups_ = 0;
    bool hidden_ = false;  // minimized or unmapped: no frames until it is shown again
};

}  // namespace quorvel
