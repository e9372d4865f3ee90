#pragma once
// The application's record with fake services and no tab, and the adapter that runs its frames
// on the frame driver the way the shell does.
#include <memory>

#include "app/app.h"
#include "gui/shell.h"
#include "ui/frame.h"

namespace quorvel::test {

class AppOnDriver final : public ShellApp {
public:
    explicit AppOnDriver(App& app) : app_(app) {}
    void before_input(ShellContext& c) override { frame_input_steps(app_, c); }
    void update(ShellContext& c) override { update_frame(app_, c); }

private:
    App& app_;
};

// Starts from no tab at all: the caller makes the ones it needs.
inline std::unique_ptr<App> headless_app() {
    AppServices services;
    services.clipboard = std::make_unique<FakeClipboard>();
    services.file_dialogs = std::make_unique<FakeFileDialogs>();
    services.processes = std::make_unique<FakeProcessLauncher>();
    std::unique_ptr<App> app = app_new_with(std::move(services), {});
    app->tabs.clear();
    app->untitled_count = 0;
    app->next_tab_id = 1;
    return app;
}

}  // namespace quorvel::test
