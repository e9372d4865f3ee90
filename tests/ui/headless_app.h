#pragma once
// The application's record with fake services and no tab, and the adapter that runs its frames
// on the frame driver the way the shell does.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>
#include <unistd.h>

#include "app/app.h"
#include "gui/font_registry.h"
#include "gui/shell.h"
#include "ui/frame.h"

namespace quorvel::test {

// A settings folder of its own as APPDATA, the default fonts and an ImGui context without
// backends; the folder and APPDATA are put back when it ends.
class HeadlessSetting {
public:
    explicit HeadlessSetting(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        if (const char* old = std::getenv("APPDATA")) old_appdata_ = old;
        setenv("APPDATA", dir_.c_str(), 1);
        FontRegistry::global().add_default_fonts();
        imgui_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 800);
        io.DeltaTime = 1.0f / 60.0f;
        io.Fonts->Build();
    }
    ~HeadlessSetting() {
        ImGui::DestroyContext(imgui_);
        if (old_appdata_) {
            setenv("APPDATA", old_appdata_->c_str(), 1);
        } else {
            unsetenv("APPDATA");
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    HeadlessSetting(const HeadlessSetting&) = delete;
    HeadlessSetting& operator=(const HeadlessSetting&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::optional<std::string> old_appdata_;
    ImGuiContext* imgui_ = nullptr;
};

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
