#pragma once
// The application's record with fake services and no tab, and the adapter that runs its frames
// on the frame driver the way the shell does.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <SDL.h>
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
        // The keys ImGui's fields react to, by SDL scancode, as the shell's backend maps them.
        const std::pair<ImGuiKey_, SDL_Scancode> keys[] = {
            {ImGuiKey_Tab, SDL_SCANCODE_TAB},         {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
            {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
            {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
            {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
            {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
            {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
            {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
            {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
            {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
            {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
            {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z},
        };
        for (const auto& [key, scancode] : keys) io.KeyMap[key] = scancode;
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
