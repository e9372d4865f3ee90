#pragma once
// A headless ImGui context for widget tests: no backends, a built font atlas, and a pointer
// driven across frames.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel::testing {

class ImGuiDriver {
public:
    static constexpr int kEscapeKey = 41;  // SDL's scancode, as the shell's key table maps it

    ImGuiDriver() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 800);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.MousePos = ImVec2(-1000, -1000);
    }
    ~ImGuiDriver() { ImGui::DestroyContext(context_); }
    ImGuiDriver(const ImGuiDriver&) = delete;
    ImGuiDriver& operator=(const ImGuiDriver&) = delete;

    void set_body(std::function<void()> body) { body_ = std::move(body); }

    void frame() {
        ImGui::NewFrame();
        if (body_) body_();
        ImGui::EndFrame();
        ImGui::GetIO().KeysDown[kEscapeKey] = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void move(ImVec2 p) {
        ImGui::GetIO().MousePos = p;
        frame();
    }
    // Move, press, release: the click lands in the last of the three frames.
    void click(ImVec2 p) {
        move(p);
        ImGui::GetIO().MouseDown[0] = true;
        frame();
        ImGui::GetIO().MouseDown[0] = false;
        frame();
    }
    void press_escape() {
        ImGui::GetIO().KeysDown[kEscapeKey] = true;
        frame();
    }
    void drag(ImVec2 from, ImVec2 to, int steps = 20) {
        move(from);
        ImGui::GetIO().MouseDown[0] = true;
        frame();
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            ImGui::GetIO().MousePos = ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            frame();
        }
        ImGui::GetIO().MouseDown[0] = false;
        frame();
    }

    // The interactive items of a window found by moving the pointer over it: the rectangle of
    // points at which each id was hovered, in the order first met (top to bottom, left to right).
    struct Item {
        ImGuiID id = 0;
        ImVec2 min, max;
        ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    };
    std::vector<Item> scan(ImVec2 min, ImVec2 max, float step = 2.0f) {
        std::vector<Item> items;
        for (float y = min.y; y < max.y; y += step) {
            for (float x = min.x; x < max.x; x += step) {
                move(ImVec2(x, y));
                const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
                if (id == 0) continue;
                Item* found = nullptr;
                for (Item& it : items)
                    if (it.id == id) found = &it;
                if (found == nullptr) {
                    items.push_back(Item{id, ImVec2(x, y), ImVec2(x, y)});
                } else {
                    found->min = ImVec2(std::min(found->min.x, x), std::min(found->min.y, y));
                    found->max = ImVec2(std::max(found->max.x, x), std::max(found->max.y, y));
                }
            }
        }
        move(ImVec2(-1000, -1000));
        return items;
    }

    static ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }

private:
    ImGuiContext* context_ = nullptr;
    std::function<void()> body_;
};

}  // namespace quorvel::testing
