/*
 * Brings up SDL, a renderer, a window and ImGui, then alternates between sleeping for events and
 * drawing frames until a frame reports the end or SIGTERM arrives. run_shell_with keeps a ShellRun
 * on its stack: run() fills in the ShellContext, has the creator make the app and gives both to a
 * FrameDriver, which says when a frame is due. Other threads wake the loop through a shared
 * RepaintState, whose alive flag says whether SDL may still be given events. When a set-up step
 * fails, the destructor takes down what had been reached.
 */
#include "gui/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <imgui.h>
#include <imgui_impl_sdl.h>

#include "core/memory_return.h"
#include "gui/frame_driver.h"
#include "gui/native_window.h"
#include "gui/window_title.h"

namespace quorvel {

namespace detail {
// Shared by the loop, the repaint handles and the signal thread through a shared_ptr, so a handle
// that outlives the shell still finds a valid object and merely has no effect. The mutex guards
// alive and event_type; terminated is atomic because the loop polls it without the lock.
struct RepaintState {
    std::mutex mutex;
    bool alive = false;
    uint32_t event_type = 0;
    std::atomic<bool> terminated{false};

    // The lock is held across SDL_PushEvent, so tear_down cannot clear alive and go on to SDL_Quit
    // in the middle of a push. SDL copies the event into its queue, so a local one is enough.
    void push(int32_t code) {
        std::lock_guard lock(mutex);
        if (!alive) return;
        SDL_Event e{};
        e.type = event_type;
        e.user.code = code;
        SDL_PushEvent(&e);
    }
};
}  // namespace detail

namespace {

constexpr int32_t kRepaintCode = 1;
constexpr int32_t kTerminateCode = 2;

std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

// SIGTERM ends the loop. The handler only writes a byte to a pipe (async-signal-safe); a small
// thread turns it into an SDL event, which wakes the waiting loop.
std::atomic<int> g_sigterm_fd{-1};

extern "C" void on_sigterm(int) {
    int fd = g_sigterm_fd.load();
    if (fd >= 0) {
        char c = 'T';
        [[maybe_unused]] ssize_t n = write(fd, &c, 1);
    }
}

class SigtermWatch {
public:
    // The read end and the state are captured by value, so the thread does not touch this object.
    // If the pipe cannot be made, no handler is installed and SIGTERM keeps its earlier
    // disposition.
    explicit SigtermWatch(std::shared_ptr<detail::RepaintState> state) {
        if (pipe2(fds_, O_CLOEXEC) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        thread_ = std::thread([fd = fds_[0], state = std::move(state)] {
            for (;;) {
                char c = 0;
                ssize_t n = read(fd, &c, 1);
                if (n < 0 && errno == EINTR) continue;
                // Bytes come out in the order they went in, so a 'T' written before the
                // destructor's 'X' is still acted on. End of file or a read error also ends the
                // thread.
                if (n != 1 || c == 'X') return;
                // The flag is set before the push, so the loop finds it set when the event wakes
                // it. A signal during bring_up has its event dropped because alive is still false,
                // but the flag stays and the loop ends before its first wait.
                state->terminated.store(true);
                state->push(kTerminateCode);
            }
        });
        // The descriptor is published before sigaction, so the handler has somewhere to write from
        // its first call.
        g_sigterm_fd.store(fds_[1]);
        struct sigaction action {};
        action.sa_handler = on_sigterm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed_ = sigaction(SIGTERM, &action, &previous_) == 0;
    }

    // The old handler goes back first and the descriptor is withdrawn, then the thread is stopped
    // and joined, and only then are the pipe ends closed. Closing earlier could leave the thread
    // reading a descriptor number that has been reused.
    ~SigtermWatch() {
        if (installed_) sigaction(SIGTERM, &previous_, nullptr);
        g_sigterm_fd.store(-1);
        if (thread_.joinable()) {
            char c = 'X';
            [[maybe_unused]] ssize_t n = write(fds_[1], &c, 1);
            thread_.join();
        }
        if (fds_[0] >= 0) close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }

    SigtermWatch(const SigtermWatch&) = delete;
    SigtermWatch& operator=(const SigtermWatch&) = delete;

private:
    int fds_[2] = {-1, -1};
    std::thread thread_;
    struct sigaction previous_ {};
    bool installed_ = false;
};

}  // namespace

void RepaintHandle::request_repaint() const {
    if (state_) state_->push(kRepaintCode);
}

// The earliest request wins, and a negative deadline means none is set. With input time 10.0,
// asking for 0.5 gives 10.5; a later call with 2.0 leaves that alone, while one with 0.1 moves it
// to 10.1.
void ShellContext::request_repaint_after(double seconds) {
    if (seconds <= 0.0) immediate_repaint_ = true;
    double at = input_.time + std::max(0.0, seconds);
    if (repaint_deadline_ < 0 || at < repaint_deadline_) repaint_deadline_ = at;
}

// Works before a window is attached too: the text is then only stored and counted.
void ShellContext::set_title(std::string_view title) {
    title_ = std::string(title);
    ++title_changes_;
    if (window_ != nullptr) set_window_title(window_, title);
}

// The flag wakes nothing by itself; the immediate repaint keeps the request from waiting for the
// next input.
void ShellContext::request_close() {
    close_next_frame_ = true;
    request_repaint_after(0.0);
}

void ShellContext::set_idle_task(std::function<void()> task, double interval_seconds) {
    idle_task_ = std::move(task);
    // The floor of one millisecond keeps an interval of zero from making the loop's deadline
    // permanently due, which would turn its sleep into a spin.
    idle_interval_ = std::max(0.001, interval_seconds);
}

void ShellContext::set_clipboard_hooks(ClipboardReader read, ClipboardWriter write) {
    read_clipboard_ = std::move(read);
    write_clipboard_ = std::move(write);
}

// One run of the shell; everything it brings up it takes down in its destructor, in reverse.
class ShellRun {
public:
    ShellRun(std::unique_ptr<Renderer> renderer, const WindowOptions& options)
        : renderer_(std::move(renderer)), options_(options) {}

    ~ShellRun() { tear_down(); }

    Result<void> run(const AppCreator& creator) {
        auto state = std::make_shared<detail::RepaintState>();
        // Declared after the state and local to run(), so the signal thread is joined before the
        // destructor of ShellRun begins to take SDL down.
        SigtermWatch sigterm(state);
        if (auto up = bring_up(state); !up) return up;
        // The context is filled in before the creator runs, so the app can already use textures,
        // clock, repaint handle and window while it is being constructed.
        context_.textures_ = &renderer_->textures();
        context_.renderer_ = renderer_->kind();
        context_.repaint_ = state;
        context_.window_ = window_;
        context_.clock_ = [this] { return now(); };
        context_.window_focused_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
        context_.native_window_ = x11_window_of(window_);
        install_clipboard_functions();
        app_ = creator(context_);
        if (!app_) return fail("the application could not be created");
        driver_.emplace(context_, *app_);
        loop(*state);
        return {};
    }

private:
    Result<void> bring_up(const std::shared_ptr<detail::RepaintState>& state) {
        // Hints have to precede SDL_Init. The first stops SDL from installing its own SIGINT and
        // SIGTERM handlers; the second delivers the click that gives the window focus as an
        // ordinary click as well.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(sdl_error("SDL video"));
        sdl_up_ = true;
        // Without a display SDL falls back to drivers whose windows nobody can see; a program
        // running there unseen would never end. They count only when asked for by name.
        std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // With SDL_VIDEODRIVER unset, "offscreen" is refused; with it set to "dummy", the dummy
        // driver is accepted.
        if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
            return fail("SDL video: no display to show the window on");
        }
        if (auto r = renderer_->prepare(); !r) return r;
        uint32_t flags = renderer_->window_flags() | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   options_.inner_width, options_.inner_height, flags);
        if (window_ == nullptr) return fail(sdl_error("window"));
        set_window_title(window_, options_.title);
        SDL_SetWindowMinimumSize(window_, options_.min_width, options_.min_height);
        set_icon();

        IMGUI_CHECKVERSION();
        imgui_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from writing its settings and log files into the working
        // directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        if (auto r = renderer_->attach(window_); !r) return r;
        attached_ = true;

        uint32_t type = SDL_RegisterEvents(1);
        if (type == static_cast<uint32_t>(-1)) return fail(sdl_error("SDL events"));
        // Done last, so handles can push only once window, renderer and event type all exist.
        // Until state_ is set, tear_down has no alive flag to clear.
        std::lock_guard lock(state->mutex);
        state->event_type = type;
        state->alive = true;
        state_ = state;
        return {};
    }

    void set_icon() {
        if (!options_.icon) return;
        const RgbaImage& icon = *options_.icon;
        // An icon that fails these checks is skipped without an error. The pixel buffer must match
        // exactly: 48 by 48 needs 9216 bytes. The 4096 limit also keeps the int row length w * 4
        // small.
        if (icon.width == 0 || icon.height == 0 || icon.width > 4096 || icon.height > 4096 ||
            icon.pixels.size() != size_t{icon.width} * icon.height * 4) {
            return;
        }
        int w = static_cast<int>(icon.width), h = static_cast<int>(icon.height);
        // The surface borrows the pixels and does not write to them here, hence the const_cast.
        // SDL_SetWindowIcon takes its own copy, so the surface can be freed straight away.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels.data()), w, h,
                                                                  32, w * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void install_clipboard_functions() {
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &context_;
        // ImGui gets a bare pointer, so the text is kept in the context's buffer, where it lasts
        // until the next read. A paste already fetched takes precedence over the hook, and the
        // hook over SDL.
        io.GetClipboardTextFn = [](void* user) -> const char* {
            auto* c = static_cast<ShellContext*>(user);
            if (c->paste_for_imgui_) {
                c->clipboard_buffer_ = *c->paste_for_imgui_;
            } else if (c->read_clipboard_) {
                c->clipboard_buffer_ = c->read_clipboard_().value_or(std::string());
            } else {
                char* text = SDL_GetClipboardText();
                c->clipboard_buffer_ = text != nullptr ? text : "";
                SDL_free(text);
            }
            return c->clipboard_buffer_.c_str();
        };
        io.SetClipboardTextFn = [](void* user, const char* text) {
            auto* c = static_cast<ShellContext*>(user);
            if (c->write_clipboard_) {
                c->write_clipboard_(text);
            } else {
                SDL_SetClipboardText(text);
            }
        };
    }

    // No value means there is no text to paste, which differs from an empty string. The driver
    // receives this as a callback, so the clipboard is read only if it asks.
    std::optional<std::string> read_clipboard_for_paste() {
        if (context_.read_clipboard_) return context_.read_clipboard_();
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* text = SDL_GetClipboardText();
        std::optional<std::string> out;
        if (text != nullptr) out = std::string(text);
        SDL_free(text);
        return out;
    }

    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Returns true when the frame's batch is to end after this event.
    bool take_event(SDL_Event& e, detail::RepaintState& state) {
        // Repaint and terminate codes are treated alike: the event just wakes the loop and asks
        // for a frame, while termination is read from the atomic flag.
        if (e.type == state.event_type) {
            driver_->request_frame();
            return false;
        }
        if (e.type == SDL_WINDOWEVENT) ImGui_ImplSDL2_ProcessEvent(&e);
        const bool ends = driver_->take_event(e, [this] { return read_clipboard_for_paste(); });
        // SDL hands ownership of the dropped string to the receiver. It is freed once the driver
        // returns, so the driver must have copied whatever it wants to keep.
        if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
        return ends;
    }

    void loop(detail::RepaintState& state) {
        FrameDriver& driver = *driver_;
        const FrameDriver::Platform platform{[this] { renderer_->new_frame(); },
                                             [this](ImDrawData* data) { renderer_->render(data); }};
        while (!state.terminated.load()) {
            SDL_Event e;
            bool batch_ended = false;
            if (!driver.frame_due(now())) {
                // Nothing to draw: the quiet moment to hand freed memory back.
                give_back_memory_if_asked();
                double deadline = driver.wake_time();
                if (context_.idle_task_) {
                    double idle_at = last_idle_run_ + context_.idle_interval_;
                    // A negative deadline means the driver has nothing planned, so it must not
                    // enter std::min, where it would always win.
                    deadline = deadline < 0 ? idle_at : std::min(deadline, idle_at);
                }
                int got = 0;
                if (deadline < 0) {
                    got = SDL_WaitEvent(&e);
                } else {
                    double wait = std::max(0.0, deadline - now());
                    // Rounded up: with 0.4 ms left, truncation would give a timeout of 0 and the
                    // loop would spin until the deadline. 16.2 ms becomes 17.
                    got = SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000.0)));
                }
                if (got != 0) batch_ended = take_event(e, state);
            }
            // Input held back for ImGui is shown on a frame of its own, before anything newer: a
            // click carried out there comes before the keys typed after it.
            if (!driver.holds_input()) {
                while (!batch_ended && SDL_PollEvent(&e) != 0) batch_ended = take_event(e, state);
            }
            // Checked again after the events, so a termination that arrived during the wait ends
            // the loop without another idle run or frame.
            if (state.terminated.load()) break;
            if (context_.idle_task_ && now() >= last_idle_run_ + context_.idle_interval_) run_idle_task();
            if (!driver.frame_due(now())) continue;

            // The task also runs just before a frame, whatever its interval, so the frame shows
            // its latest results.
            if (context_.idle_task_) run_idle_task();
            const bool open = driver.run_frame(now(), platform);
            if (context_.discard_queued_input_) discard_queued_input();
            if (!open) break;
        }
    }

    void run_idle_task() {
        // Stamped before the call, so the interval counts from start to start and the task's own
        // duration does not add to it.
        last_idle_run_ = now();
        context_.idle_task_();
    }

    // Keys, text and pointer events that waited in the queue (and in the window system's) while a
    // modal dialog was open go; window events stay.
    void discard_queued_input() {
        context_.discard_queued_input_ = false;
        // Pumping first moves the window system's pending input into SDL's queue, where the flush
        // can reach it. The flushed range runs from key through text to mouse events; window, quit
        // and the shell's own events lie outside it.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        driver_->forget_held_input();
        // Button releases may have been among the flushed events, so the held buttons are read
        // afresh; otherwise one could seem stuck down.
        context_.input_.buttons_down = SDL_GetMouseState(nullptr, nullptr);
    }

    // The driver refers to the app and goes first. Pushes are shut off before SDL quits, and the
    // renderer detaches while the ImGui context and window still exist. detach() is also called
    // when bring_up stopped before attach(), so a renderer has to accept that.
    void tear_down() {
        driver_.reset();
        app_.reset();
        if (state_) {
            std::lock_guard lock(state_->mutex);
            state_->alive = false;
        }
        if (attached_ || renderer_) renderer_->detach();
        attached_ = false;
        if (imgui_ != nullptr) ImGui::DestroyContext(imgui_);
        imgui_ = nullptr;
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (sdl_up_) SDL_Quit();
        sdl_up_ = false;
    }

    std::unique_ptr<Renderer> renderer_;
    WindowOptions options_;
    std::shared_ptr<detail::RepaintState> state_;
    SDL_Window* window_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    bool sdl_up_ = false;
    bool attached_ = false;
    ShellContext context_;
    std::unique_ptr<ShellApp> app_;
    std::optional<FrameDriver> driver_;
    double last_idle_run_ = 0.0;
    // Origin of now(): times are seconds since this object was made, on a steady clock, so
    // wall-clock changes do not shift deadlines.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

Result<void> run_shell_with(std::unique_ptr<Renderer> renderer, const WindowOptions& options,
                            const AppCreator& creator) {
    // ShellRun uses the renderer without checking it, in its destructor too, so a null one is
    // turned away here.
    if (!renderer) return fail("no renderer");
    ShellRun run(std::move(renderer), options);
    return run.run(creator);
}

Result<void> run_shell(const WindowOptions& options, const AppCreator& creator) {
    return run_shell_with(make_renderer(options.renderer), options, creator);
}

}  // namespace quorvel
