#pragma once
// The application's record on the frame driver, with a fake clock and no window: a tab's
// frames as the window's main thread runs them, without a GPU.
#include <cstdio>
#include <memory>

#include <imgui.h>

#include "app/app.h"
#include "gui/font_registry.h"
#include "gui/frame_driver.h"
#include "gui/shell.h"
#include "gui/texture_null.h"
#include "layout/layout.h"
#include "ui/frame.h"
#include "ui/headless_app.h"

namespace quorvel::bench {

class Window {
public:
    explicit Window(DocContent content) {
        app_ = test::headless_app();
        app_->clock = [this] { return clock_; };
        add_tab(*app_, std::move(content), std::nullopt, "Long", false, {});
        shell_app_ = std::make_unique<test::AppOnDriver>(*app_);
        driver_ = std::make_unique<FrameDriver>(context_, *shell_app_);
        settle();
    }
    ~Window() {
        driver_.reset();
        app_.reset();
    }

    Doc& doc() { return *app_->active_doc(); }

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

private:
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
            clock_ += 1.0 / 60.0;
            ++frames;
        }
        return frames;
    }

    test::HeadlessSetting setting_{"quorvel-keybench"};
    double clock_ = 1.0;
    NullTextureBackend textures_;
    ShellContext context_ = ShellContext::headless(textures_, [this] { return clock_; });
    std::unique_ptr<App> app_;
    std::unique_ptr<test::AppOnDriver> shell_app_;
    std::unique_ptr<FrameDriver> driver_;
};

}  // namespace quorvel::bench
