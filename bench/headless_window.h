#pragma once
// The application's record on the frame driver as the shell runs it, with a fake clock and no
// window, for the benchmarks that drive whole frames.
#include <algorithm>
#include <cstdio>
#include <memory>

#include <imgui.h>

#include "app/app.h"
#include "core/memory_return.h"
#include "gui/frame_driver.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "layout/layout.h"
#include "ui/frame.h"
#include "ui/headless_app.h"

namespace quorvel::bench {

// The application's record on the frame driver, with a fake clock and no window.
class Window {
public:
    // With no tab: the start page.
    Window() {
        return_large_blocks_at_once();  // as the program's start does
        app_ = test::headless_app();
        app_->clock = [this] { return clock_; };
        shell_app_ = std::make_unique<test::AppOnDriver>(*app_);
        driver_ = std::make_unique<FrameDriver>(context_, *shell_app_);
        settle();
    }
    explicit Window(DocContent content) : Window() {
        add_tab(*app_, std::move(content), std::nullopt, "Long", false, {});
        driver_->request_frame();
        settle();
    }
    ~Window() {
        driver_.reset();
        app_.reset();
    }

    App& app() { return *app_; }
    ShellContext& context() { return context_; }
    Doc& doc() { return *app_->active_doc(); }

    // A command as a control gives it, and the frames it causes; then the quiet moment after
    // them, where the shell hands freed memory back.
    void run(Command command) {
        app_->pending.push_back(std::move(command));
        driver_->request_frame();
        settle();
        give_back_memory_if_asked();
    }

    // The caret into the first long paragraph that starts on the given page (1-based), shown.
    int place_caret(uint32_t page) {
        const DocLayout& layout = *doc().layout;
        const DocContent& c = doc().content;
        for (size_t p = 0; p < c.size(); ++p) {
            if (c.para(p).table_cell || c.para(p).size() < 40) continue;
            const uint32_t on = layout.lines[layout.para_first_line[p]].page + 1;
            if (on < page) continue;
            doc().caret = doc().anchor = Position{p, 10};
            doc().scroll_to_caret = true;
            settle();
            return static_cast<int>(on);
        }
        return 0;
    }

    // A typed character and the frames it causes; returns how many.
    int type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        driver_->take_event(e, {});
        return settle();
    }

    // The frames the window makes on its own (the caret's blink) over that many seconds.
    void idle(double seconds) {
        const double until = clock_ + seconds;
        for (;;) {
            const double wake = driver_->wake_time();
            if (wake < 0 || wake > until) break;
            clock_ = std::max(clock_, wake);
            settle();
        }
        clock_ = until;
    }

    uint64_t draws() const { return driver_->frames_drawn(); }
    // Frames whose picture differed from the frame before, drawn or not.
    uint64_t changes() const { return changes_; }

    // Runs the frames that are due; returns how many.
    int settle() {
        int frames = 0;
        while (driver_->frame_due(clock_) && frames < 30) {
            const FrameDriver::Platform platform{[] {
                                                     ImGuiIO& io = ImGui::GetIO();
                                                     io.DisplaySize = ImVec2(1280, 860);
                                                     io.DeltaTime = 1.0f / 60.0f;
                                                 },
                                                 [](ImDrawData*) {}};
            driver_->run_frame(clock_, platform);
            const uint64_t picture = picture_digest(ImGui::GetDrawData());
            changes_ += picture != picture_ ? 1 : 0;
            picture_ = picture;
            clock_ += 1.0 / 60.0;
            ++frames;
        }
        return frames;
    }

private:
    test::HeadlessSetting setting_{"quorvel-bench"};
    double clock_ = 1.0;
    NullTextureBackend textures_;
    ShellContext context_ = ShellContext::headless(textures_, [this] { return clock_; });
    std::unique_ptr<App> app_;
    std::unique_ptr<test::AppOnDriver> shell_app_;
    std::unique_ptr<FrameDriver> driver_;
    uint64_t picture_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace quorvel::bench
