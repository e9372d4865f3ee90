#pragma once
// The window shell: an SDL2 window with one renderer, an ImGui context, and an event-driven
// frame loop. A run that fails to bring up its window or renderer leaves nothing behind, so the
// caller can try another renderer in the same process on the same thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gui/focus.h"
#include "gui/frame_input.h"
#include "gui/renderer.h"
#include "gui/texture.h"
#include "platform/picture.h"

namespace quorvel {

struct WindowOptions {
    std::string title;
    int inner_width = 1240;
    int inner_height = 820;
    int min_width = 760;
    int min_height = 480;
    std::optional<RgbaImage> icon;
    RendererKind renderer = RendererKind::OpenGl;
};

namespace detail {
struct RepaintState;
}

// Asks the shell for a frame as soon as possible. Safe from any thread, and harmless after the
// shell's run has ended.
class RepaintHandle {
public:
    RepaintHandle() = default;
    explicit RepaintHandle(std::shared_ptr<detail::RepaintState> state) : state_(std::move(state)) {}
    void request_repaint() const;

private:
    std::shared_ptr<detail::RepaintState> state_;
};

using ClipboardWriter = std::function<void(const std::string&)>;

// What the application sees of the shell, at creation and in every frame. GUI thread only.
class ShellContext {
public:
    // This frame's input; shortcuts consume from it in before_input, the rest reaches ImGui.
    FrameInput& input() { return input_; }
    // The frame's input time: when the frame began.
    double time() const { return input_.time; }
    // The shell's clock now, on the same scale; later than time() after a long frame (a file
    // dialog that stayed open).
    double now() const { return clock_ ? clock_() : input_.time; }
    // Whether the desktop's keyboard focus is on the window.
    bool window_focused() const { return window_focused_; }
    TextureBackend& textures() { return *textures_; }
    FocusRegistry& focus() { return focus_; }
    RendererKind renderer() const { return renderer_; }
    RepaintHandle repaint_handle() const { return RepaintHandle(repaint_); }

    // Another frame no later than this many seconds from now.
    void request_repaint_after(double seconds);
    void set_title(std::string_view title);
    // The last title set and how many times one was set (also without a window).
    const std::string& title() const { return title_; }
    uint64_t title_changes() const { return title_changes_; }
    bool close_requested_next_frame() const { return close_next_frame_; }
    // A context without a window, for frames driven by tests; the clock defaults to the frame time.
    static ShellContext headless(TextureBackend& textures, std::function<double()> clock = {}) {
        ShellContext c;
        c.textures_ = &textures;
        c.clock_ = std::move(clock);
        return c;
    }
    // Throws away the keys and clicks that reached the window until now and have not been taken
    // into a frame yet: those a modal dialog's owner received while the dialog was open.
    void discard_queued_input() { discard_queued_input_ = true; }
    // The window system's id of the window (an X11 window), for dialogs that belong to it; 0 when
    // there is none.
    uint64_t native_window() const { return native_window_; }
    // Raises the window system's close request in the next frame, as the title bar's button does.
    void request_close();
    // Refuses this frame's close request; the window stays open.
    void cancel_close() { close_cancelled_ = true; }
    // Where Ctrl+V and ImGui's text fields read the clipboard, and where ImGui writes it.
    // Until set, SDL's clipboard is used.
    void set_clipboard_hooks(ClipboardReader read, ClipboardWriter write);
    // Work that must go on while the window idles (serving other programs' clipboard requests):
    // run before every frame and, between frames, at least every interval seconds. No frame follows
    // unless one is asked for.
    void set_idle_task(std::function<void()> task, double interval_seconds);

private:
    friend class ShellRun;
    friend class FrameDriver;
    FrameInput input_;
    std::function<double()> clock_;
    bool window_focused_ = true;
    bool immediate_repaint_ = false;  // a frame was asked for without delay
    bool discard_queued_input_ = false;
    uint64_t native_window_ = 0;
    TextureBackend* textures_ = nullptr;
    FocusRegistry focus_;
    RendererKind renderer_ = RendererKind::OpenGl;
    std::shared_ptr<detail::RepaintState> repaint_;
    struct SDL_Window* window_ = nullptr;
    double repaint_deadline_ = -1.0;  // shell time; negative: none
    bool close_cancelled_ = false;
    bool close_next_frame_ = false;
    std::string title_;
    uint64_t title_changes_ = 0;
    std::function<void()> idle_task_;
    double idle_interval_ = 0.1;
    ClipboardReader read_clipboard_;
    ClipboardWriter write_clipboard_;
    std::optional<std::string> paste_for_imgui_;  // the text of this frame's Paste event
    std::string clipboard_buffer_;                // keeps ImGui's clipboard text alive
};

// The application object of one run. before_input runs first in every frame, before ImGui is
// given the input (the place for shortcuts); update runs between ImGui's NewFrame and Render.
class ShellApp {
public:
    virtual ~ShellApp() = default;
    virtual void before_input(ShellContext&) {}
    virtual void update(ShellContext& context) = 0;
};

// Called once the window and renderer stand, with the ImGui context current.
using AppCreator = std::function<std::unique_ptr<ShellApp>(ShellContext&)>;

// Runs until the window closes (success) or SIGTERM arrives (success), or fails to bring up the
// window or the renderer (the error's text names what failed).
Result<void> run_shell(const WindowOptions& options, const AppCreator& creator);
Result<void> run_shell_with(std::unique_ptr<Renderer> renderer, const WindowOptions& options,
                            const AppCreator& creator);

}  // namespace quorvel
