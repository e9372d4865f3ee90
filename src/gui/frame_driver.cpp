#include "gui/frame_driver.h"

#include <cstring>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/shell.h"

namespace quorvel {
namespace {

// A frame whose picture changed is followed by another, up to this many in a row; what moves on
// its own (a spinner, drag scrolling) asks for its frames itself.
constexpr int kMaxFollowUps = 8;

// Text fields keep a blinking cursor; keep frames coming while one has the keyboard.
constexpr double kCaretBlinkStep = 0.4;

uint64_t mix(uint64_t h, uint64_t v) {
    // splitmix64's finaliser over a running sum: cheap, and every bit of v reaches every bit of h.
    h += v + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

uint64_t mix_bytes(uint64_t h, const void* data, size_t size) {
    return mix(h, std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)));
}

// An ImGui text field holds the keyboard at the end of this frame.
bool text_field_active() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool ends_batch(const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONUP) return true;
    if (e.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = e.key.keysym.sym;
    return (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 || (key >= SDLK_F1 && key <= SDLK_F12);
}

// The window's contents must be drawn again even when the picture did not change: it was
// uncovered, shown again, or its buffers were resized.
bool window_lost_picture(uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return true;
        default:
            return false;
    }
}

}  // namespace

uint64_t picture_digest(const ImDrawData* data) {
    if (data == nullptr || !data->Valid) return 0;
    uint64_t h = mix(0, static_cast<uint64_t>(data->CmdListsCount));
    h = mix_bytes(h, &data->DisplayPos, sizeof data->DisplayPos);
    h = mix_bytes(h, &data->DisplaySize, sizeof data->DisplaySize);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* list = data->CmdLists[i];
        h = mix_bytes(h, list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        h = mix_bytes(h, list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            h = mix_bytes(h, &cmd.ClipRect, sizeof cmd.ClipRect);
            h = mix(h, reinterpret_cast<uintptr_t>(cmd.TextureId));
            h = mix(h, (uint64_t{cmd.VtxOffset} << 32) | cmd.IdxOffset);
            h = mix(h, cmd.ElemCount);
            h = mix(h, reinterpret_cast<uintptr_t>(cmd.UserCallback));
        }
    }
    return h;
}

bool imgui_windows_settling() {
    // Tab moves the keyboard over frames of its own: the move is asked for, then scored among the
    // items, then the item found is activated. Keys typed meanwhile would go to the field it leaves.
    const ImGuiContext& g = *GImGui;
    if (g.NavMoveSubmitted || g.NavMoveScoringItems || g.NavMoveForwardToNextFrame || g.NavNextActivateId != 0 ||
        g.NavActivateId != 0 || g.NavActivateInputId != 0) {
        return true;
    }
    // Size changes show in the picture; a window that is measured first and shown a frame later
    // (a new tooltip or popup) does not.
    for (const ImGuiWindow* w : g.Windows) {
        if (w->Active && (w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesCanSkipItems > 0)) return true;
    }
    return false;
}

bool FrameDriver::take_event(const SDL_Event& e, const ClipboardReader& read_clipboard) {
    frame_due_ = true;
    had_events_ = true;
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: context_.window_focused_ = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: context_.window_focused_ = false; break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED: hidden_ = true; break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: hidden_ = false; break;
            default: break;
        }
        if (window_lost_picture(e.window.event)) must_draw_ = true;
    }
    append_sdl_event(context_.input_, e, read_clipboard, tracker_);
    return ends_batch(e);
}

bool FrameDriver::frame_due(double now) const {
    // Nobody sees a hidden window's frames; what asked for them waits until it shows again. Only
    // a close request (from a taskbar, say) must be answered at once.
    if (hidden_) return context_.input_.close_requested || context_.close_next_frame_;
    return frame_due_ || (context_.repaint_deadline_ >= 0 && now >= context_.repaint_deadline_);
}

double FrameDriver::wake_time() const { return hidden_ ? -1.0 : context_.repaint_deadline_; }

bool FrameDriver::run_frame(double now, const Platform& platform) {
    FrameInput& input = context_.input_;
    input.time = now;
    if (platform.new_frame) platform.new_frame();
    const ImVec2 room = ImGui::GetIO().DisplaySize;
    if (room.x <= 0.0f || room.y <= 0.0f) {
        // A minimized window has no room to draw in: no frame until it is shown again, and the
        // input waits for that frame; only a request to close it is answered now.
        hidden_ = true;
        if (!input.close_requested && !context_.close_next_frame_) return true;
    } else if (hidden_) {
        // It has room again although no event said so: it shows, and its old picture is gone.
        hidden_ = false;
        must_draw_ = true;
    }
    // What set this frame going: input or an immediate request follow up on a changed picture;
    // the timed ones (a blink) do not.
    const bool had_events = had_events_;
    const bool lively = had_events || follow_ups_ > 0 || context_.immediate_repaint_ || feeder_.needs_another_frame();
    had_events_ = false;
    frame_due_ = false;
    context_.immediate_repaint_ = false;
    if (context_.close_next_frame_) {
        input.close_requested = true;
        context_.close_next_frame_ = false;
    }
    if (context_.repaint_deadline_ >= 0 && context_.repaint_deadline_ <= now) context_.repaint_deadline_ = -1.0;
    context_.close_cancelled_ = false;
    app_.before_input(context_);

    ImGuiIO& io = ImGui::GetIO();
    context_.paste_for_imgui_.reset();
    for (const InputEvent& ev : input.events) {
        if (ev.kind == InputKind::Paste) context_.paste_for_imgui_ = ev.text;
    }
    feeder_.feed(io, input, modifiers_from_sdl(static_cast<uint16_t>(SDL_GetModState())));
    ImGui::NewFrame();
    app_.update(context_);
    ImGui::Render();
    ImDrawData* draw = ImGui::GetDrawData();
    // The same picture as the one on the screen is neither drawn nor swapped again.
    const uint64_t picture = picture_digest(draw);
    const bool changed = picture != last_picture_;
    const uint64_t textures = context_.textures_ != nullptr ? context_.textures_->content_changes() : 0;
    if (changed || must_draw_ || textures != textures_drawn_) {
        if (platform.render) platform.render(draw);
        last_picture_ = picture;
        textures_drawn_ = textures;
        must_draw_ = false;
        ++frames_drawn_;
    }

    // The keyboard goes where ImGui left it at the end of this frame, not where it was at its start.
    const bool text_field = text_field_active();
    context_.focus_.sync_with_imgui(text_field);
    if (text_field && context_.window_focused_) context_.request_repaint_after(kCaretBlinkStep);
    const bool close = input.close_requested && !context_.close_cancelled_;

    // ImGui settles hover, popups and window sizes one frame after the input that changed them, and
    // what a frame's commands changed shows only in the frames after it: frames follow until the
    // picture holds still.
    if (had_events) follow_ups_ = 0;
    bool again = had_events || feeder_.needs_another_frame();
    // A window that settles is a follow-up like any other: capped, since one that ImGui keeps
    // hidden frame after frame (a clipped child) never settles.
    if (!again && (imgui_windows_settling() || (changed && lively)) && follow_ups_ < kMaxFollowUps) again = true;
    follow_ups_ = again ? follow_ups_ + 1 : 0;
    if (again) frame_due_ = true;

    // Keep the pointer's state for the next frame; the rest of the input is used up.
    FrameInput next;
    next.pointer_x = input.pointer_x;
    next.pointer_y = input.pointer_y;
    next.buttons_down = input.buttons_down;
    input = std::move(next);
    return !close;
}

}  // namespace quorvel
