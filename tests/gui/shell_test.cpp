// The real shell under a display (Xvfb in CI); skipped without one.
#include "gui/shell.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <imgui.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// This has to be a macro because GTEST_SKIP returns from the function it stands in. In a helper
// function it would leave just the helper and the test would go on.
#define SKIP_WITHOUT_DISPLAY()                                              \
    do {                                                                    \
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY"; \
    } while (0)

WindowOptions test_options(RendererKind kind) {
    WindowOptions o;
    o.title = "Quorvel shell test";
    o.renderer = kind;
    RgbaImage icon;
    icon.width = icon.height = 16;
    // Four bytes per pixel, so 16 * 16 * 4 = 1024 bytes.
    icon.pixels.assign(16 * 16 * 4, 200);
    o.icon = icon;
    return o;
}

// Brings everything up, then reports failure: teardown must undo a complete attach.
class FailsAfterAttach final : public Renderer {
public:
    explicit FailsAfterAttach(RendererKind kind) : inner_(make_renderer(kind)) {}
    RendererKind kind() const override { return inner_->kind(); }
    Result<void> prepare() override { return inner_->prepare(); }
    uint32_t window_flags() const override { return inner_->window_flags(); }
    Result<void> attach(SDL_Window* window) override {
        // A real attach error is passed on unchanged. The test compares the message, so it can
        // tell that error from the one made below.
        if (auto r = inner_->attach(window); !r) return r;
        return fail("made to fail for the test");
    }
    void new_frame() override { inner_->new_frame(); }
    void render(ImDrawData* d) override { inner_->render(d); }
    TextureBackend& textures() override { return inner_->textures(); }
    void detach() override { inner_->detach(); }

private:
    std::unique_ptr<Renderer> inner_;
};

// Carries settings into a run and results out of it. The test owns it, so the results can still be
// read after the shell has ended. The frame count is atomic because helper threads read it during
// the run.
struct Script {
    std::atomic<int> frames{0};
    // A value of -1 is never reached by the frame count. The app then neither closes by itself nor
    // asks for further frames, which the idle tests depend on.
    int close_at = 3;
    bool cancel_first_close = false;
    int closes_seen = 0;
    std::vector<double> times;
    bool texture_ok = false;
    std::function<void(ShellContext&)> on_create;
    std::function<void(ShellContext&, Script&)> on_frame;
};

class ScriptedApp final : public ShellApp {
public:
    explicit ScriptedApp(Script& s) : s_(s) {}
    void update(ShellContext& c) override {
        // Counting comes first, so the first frame is number 1 in the comparisons below and in the
        // hooks.
        ++s_.frames;
        s_.times.push_back(c.time());
        ImGui::Begin("test window");
        ImGui::TextUnformatted("frame");
        ImGui::End();
        if (s_.frames == 1) {
            uint8_t pixels[4 * 4 * 4] = {};
            TextureId id = c.textures().create_rgba(4, 4, pixels);
            uint8_t block[2 * 2 * 4] = {255, 0, 0, 255};
            // The 2 by 2 block placed at (1, 1) ends at 3, inside the 4 by 4 texture. The update
            // is tried only if the texture was created.
            s_.texture_ok = static_cast<bool>(id) && c.textures().update_rgba(id, 1, 1, 2, 2, block);
            c.textures().destroy(id);
        }
        if (s_.on_frame) s_.on_frame(c, s_);
        if (c.input().close_requested) {
            ++s_.closes_seen;
            // Cancelling and asking again in the same frame makes the shell deliver a second close
            // request, which is then left to stand. A run that cancels therefore counts two.
            if (s_.cancel_first_close && s_.closes_seen == 1) {
                c.cancel_close();
                c.request_close();
            }
        }
        if (s_.frames == s_.close_at) c.request_close();
        if (s_.frames < s_.close_at) c.request_repaint_after(0.01);  // frames come only when asked for
        if (c.time() > 10.0) c.request_close();  // a test that goes wrong still ends
    }

private:
    Script& s_;
};

// The returned function holds a reference to the script, so the script must live until the run is
// over.
AppCreator creator_for(Script& s) {
    return [&s](ShellContext& c) -> std::unique_ptr<ShellApp> {
        EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
        // With no ini file name, ImGui neither loads nor saves window positions, so one run cannot
        // affect the next through a file.
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
        if (s.on_create) s.on_create(c);
        return std::make_unique<ScriptedApp>(s);
    };
}

TEST(Shell, AFailedAttemptThenWorkingOnesInOneProcess) {
    SKIP_WITHOUT_DISPLAY();
    // A failed attach comes first for both renderers, so anything it left behind would disturb the
    // working runs that follow in the same process.
    for (RendererKind kind : {RendererKind::OpenGl, RendererKind::SecondGpu}) {
        Script never;
        auto failed = run_shell_with(std::make_unique<FailsAfterAttach>(kind), test_options(kind), creator_for(never));
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message(), "made to fail for the test");
        EXPECT_EQ(never.frames.load(), 0);
    }
    // OpenGL comes a second time to show that it still starts after the other renderer has been up
    // and down.
    for (RendererKind kind : {RendererKind::OpenGl, RendererKind::SecondGpu, RendererKind::OpenGl}) {
        Script s;
        auto ok = run_shell(test_options(kind), creator_for(s));
        ASSERT_TRUE(ok.has_value()) << ok.error().message();
        EXPECT_EQ(s.closes_seen, 1);
        EXPECT_GE(s.frames.load(), 4) << "close asked at frame 3 arrives in a later frame";
        EXPECT_TRUE(s.texture_ok);
        for (size_t i = 1; i < s.times.size(); ++i) EXPECT_GE(s.times[i], s.times[i - 1]);
    }
}

TEST(Shell, ABadVideoDriverFailsCleanlyAndTheNextRunWorks) {
    SKIP_WITHOUT_DISPLAY();
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    Script never;
    auto failed = run_shell(test_options(RendererKind::OpenGl), creator_for(never));
    // The variable is restored before the first assertion. A failing ASSERT returns at once and
    // would otherwise leave the bad driver name to the tests after this one.
    if (old) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().message().find("SDL video"), std::string::npos) << failed.error().message();
    Script s;
    EXPECT_TRUE(run_shell(test_options(RendererKind::OpenGl), creator_for(s)).has_value());
}

TEST(Shell, ACancelledCloseKeepsTheWindowOpen) {
    SKIP_WITHOUT_DISPLAY();
    Script s;
    s.cancel_first_close = true;
    ASSERT_TRUE(run_shell(test_options(RendererKind::OpenGl), creator_for(s)).has_value());
    EXPECT_EQ(s.closes_seen, 2);
}

TEST(Shell, IdleCostsNoFramesAndOtherThreadsCanAskForOne) {
    SKIP_WITHOUT_DISPLAY();
    Script s;
    s.close_at = -1;
    RepaintHandle handle;
    // Starts at -1 so that a thread that never measured cannot pass for a count of zero.
    std::atomic<int> frames_before_requests{-1};
    s.on_create = [&](ShellContext& c) { handle = c.repaint_handle(); };
    std::atomic<bool> done{false};
    std::thread asker([&] {
        // Let the window's first events (mapping, focus, pointer entry) pass, then watch it idle.
        std::this_thread::sleep_for(800ms);
        int settled = s.frames;
        std::this_thread::sleep_for(500ms);
        frames_before_requests = s.frames - settled;
        // The pauses give each request time to become a frame of its own, as requests in quick
        // succession could share one.
        for (int i = 0; i < 5; ++i) {
            handle.request_repaint();
            std::this_thread::sleep_for(50ms);
        }
        // The flag is set before the request, so the frame that the request wakes finds it and
        // closes.
        done = true;
        handle.request_repaint();
    });
    s.on_frame = [&](ShellContext& c, Script&) {
        if (done) c.request_close();
    };
    ASSERT_TRUE(run_shell(test_options(RendererKind::OpenGl), creator_for(s)).has_value());
    asker.join();
    EXPECT_EQ(frames_before_requests.load(), 0) << "no frames while nothing happens";
    EXPECT_GE(s.frames.load(), 5);
    handle.request_repaint();  // after the run: harmless
}

TEST(Shell, AnIdleTaskRunsBetweenFramesWithoutMakingThem) {
    SKIP_WITHOUT_DISPLAY();
    Script s;
    s.close_at = -1;
    std::atomic<int> runs{0};
    RepaintHandle handle;
    s.on_create = [&](ShellContext& c) {
        handle = c.repaint_handle();
        // The task is due each 0.05 s, so about 10 runs fit into the 500 ms watched below. The
        // limits of 5 and 12 leave room for a slow machine and for timing at the edges.
        c.set_idle_task([&runs] { ++runs; }, 0.05);
    };
    std::atomic<bool> done{false};
    std::atomic<int> frames_while_idle{-1}, runs_while_idle{-1};
    std::thread watcher([&] {
        std::this_thread::sleep_for(800ms);
        int f = s.frames, r = runs;
        std::this_thread::sleep_for(500ms);
        frames_while_idle = s.frames - f;
        runs_while_idle = runs - r;
        done = true;
        // The idle task makes no frames, so without this request no frame would come to see the
        // flag and close.
        handle.request_repaint();
    });
    s.on_frame = [&](ShellContext& c, Script&) {
        if (done) c.request_close();
    };
    ASSERT_TRUE(run_shell(test_options(RendererKind::OpenGl), creator_for(s)).has_value());
    watcher.join();
    EXPECT_EQ(frames_while_idle.load(), 0);
    EXPECT_GE(runs_while_idle.load(), 5);
    EXPECT_LE(runs_while_idle.load(), 12);
}

TEST(Shell, RepaintAfterADelay) {
    SKIP_WITHOUT_DISPLAY();
    Script s;
    s.close_at = -1;
    double asked_at = -1;
    s.on_frame = [&](ShellContext& c, Script& sc) {
        // Frames come at short intervals until 0.3 s have passed, and then one long delay is asked
        // for. If that happens at 0.32 s, the run may close from 0.57 s on.
        if (asked_at < 0 && c.time() > 0.3) {
            asked_at = c.time();
            c.request_repaint_after(0.25);
        } else if (asked_at >= 0 && c.time() >= asked_at + 0.25) {
            c.request_close();
        } else if (asked_at >= 0) {
            // An earlier wake came first (a slow frame, a sanitizer build): like every frame of
            // the program, this one asks again for what it still waits for.
            c.request_repaint_after(asked_at + 0.25 - c.time());
        } else if (asked_at < 0) {
            c.request_repaint_after(0.05);
        }
        (void)sc;
    };
    ASSERT_TRUE(run_shell(test_options(RendererKind::SecondGpu), creator_for(s)).has_value());
    ASSERT_GE(s.times.size(), 2u);
    // Frame times are recorded before the hook runs, so the last one is at or after the frame that
    // closed, and a wake that came too early cannot satisfy this.
    EXPECT_GE(s.times.back() - asked_at, 0.25);
}

TEST(Shell, SigtermEndsTheRunAsSuccess) {
    SKIP_WITHOUT_DISPLAY();
    Script s;
    s.close_at = -1;
    std::thread killer([&s] {
        // Only once the loop runs: before that the default action would end the test process.
        while (s.frames.load() < 1) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        // The signal goes to the whole test process, so the test also shows that the shell handles
        // it and the process lives on.
        kill(getpid(), SIGTERM);
    });
    auto r = run_shell(test_options(RendererKind::OpenGl), creator_for(s));
    killer.join();
    ASSERT_TRUE(r.has_value());
    EXPECT_GE(s.frames.load(), 1);
    // The signal ends the run without a frame that shows the app a close request, so the app has
    // no chance to cancel.
    EXPECT_EQ(s.closes_seen, 0);
}

}  // namespace
}  // namespace quorvel
