#include "app/run_app.h"

#include <imgui.h>

namespace quorvel {
namespace {

// Stands in for the application record until it is plugged in: an empty window.
class BlankApp final : public ShellApp {
public:
    explicit BlankApp(std::vector<std::string> files) : files_(std::move(files)) {}

    void update(ShellContext&) override {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->WorkPos);
        ImGui::SetNextWindowSize(viewport->WorkSize);
        ImGui::Begin("##quorvel-main", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::End();
    }

private:
    std::vector<std::string> files_;
};

}  // namespace

Result<void> run_app(WindowOptions options, std::vector<std::string> files) {
    return run_shell(options, [files = std::move(files)](ShellContext&) mutable -> std::unique_ptr<ShellApp> {
        return std::make_unique<BlankApp>(std::move(files));
    });
}

}  // namespace quorvel
