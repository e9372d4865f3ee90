/*
 * Lets editor code run in tests without a window or a graphics device. Drawing code given a
 * RecordingPainter leaves its calls in lists that a test can inspect. ImGuiHarness owns a context
 * and runs a callback inside one complete ImGui frame, with the mouse state taken from a
 * FrameInput. The event builders at the end make single input events for a test to put into such
 * input.
 */
#pragma once
// A headless ImGui context and a painter that records what it is asked to draw.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

#include "editor/page_painter.h"
#include "gui/frame_input.h"
#include "gui/shaping.h"

namespace quorvel::test {

struct TextCall {
    GalleyRef galley;
    float x = 0, y = 0;
    Color32 fallback;
    Rect clip;
    TextLayer layer = TextLayer::Glyphs;
    RowRange rows;
};
struct LineCall {
    float x0, y0, x1, y1;
    Stroke stroke;
};
struct RectCall {
    Rect r;
    float radius;
    std::optional<Color32> fill;
    std::optional<Stroke> stroke;
};
struct ImageCall {
    TextureId texture;
    Rect r;
    Rect clip;
};

// Calls are kept in order within each kind, but the order between, say, a text and a rectangle is
// not recorded.
class RecordingPainter : public PagePainter {
public:
    // Large enough that ordinary page coordinates fall inside; a test can assign a smaller one to
    // try clipping.
    Rect clip_rect{-1e6f, -1e6f, 1e6f, 1e6f};
    std::vector<TextCall> texts;
    std::vector<LineCall> lines;
    std::vector<RectCall> rects;
    std::vector<ImageCall> images;

    Rect clip() const override { return clip_rect; }
    void text(const GalleyRef& g, float x, float y, Color32 fallback, const Rect& clip, TextLayer layer,
              RowRange rows) override {
        texts.push_back({g, x, y, fallback, clip, layer, rows});
    }
    void line(float x0, float y0, float x1, float y1, const Stroke& s) override { lines.push_back({x0, y0, x1, y1, s}); }
    void rect(const Rect& r, float radius, std::optional<Color32> fill, std::optional<Stroke> stroke) override {
        rects.push_back({r, radius, fill, stroke});
    }
    void image(TextureId t, const Rect& r, const Rect& clip) override { images.push_back({t, r, clip}); }
    // Leaves clip_rect as it was, so a narrowed clip lasts over several recordings.
    void clear() {
        texts.clear();
        lines.clear();
        rects.clear();
        images.clear();
    }
};

// One ImGui context without backends; each frame hosts a full-screen window with a scroll area.
class ImGuiHarness {
public:
    explicit ImGuiHarness(float width = 1000, float height = 700) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        // Keeps ImGui from loading or saving window settings on disk, which would carry state
        // between runs.
        io.IniFilename = nullptr;
        // With no renderer backend to prepare the font atlas, it has to be built here before the
        // first NewFrame.
        io.Fonts->Build();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ImGuiHarness() { ImGui::DestroyContext(context_); }
    // A copy would destroy the same context a second time.
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // Mouse state from the input, as the platform backend would give it to ImGui.
    void frame(const FrameInput& input, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        // A fixed step keeps ImGui's timing independent of how fast the test runs.
        io.DeltaTime = 1.0f / 60.0f;
        // Mouse state must be set before NewFrame, which works out clicks and hovering from it.
        io.MousePos = ImVec2(input.pointer_x, input.pointer_y);
        io.MouseDown[0] = (input.buttons_down & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
        io.MouseDown[1] = (input.buttons_down & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Begin has already taken the zero padding, so popping here keeps it from the child window
        // and the body.
        ImGui::PopStyleVar();
        ImGui::BeginChild("dokumen", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
        body();
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    }

private:
    ImGuiContext* context_ = nullptr;
};

inline InputEvent key_event(SDL_Keycode key, bool shift = false, bool ctrl = false) {
    InputEvent e;
    e.kind = InputKind::Key;
    e.key = key;
    e.pressed = true;
    e.mods.shift = shift;
    e.mods.ctrl = ctrl;
    return e;
}

inline InputEvent text_event(const std::string& text) {
    InputEvent e;
    e.kind = InputKind::Text;
    e.text = text;
    return e;
}

// This only describes the event; frame() reads held buttons from buttons_down, which a test sets
// separately.
inline InputEvent pointer_event(int button, bool pressed, float x, float y, int clicks = 1, bool shift = false) {
    InputEvent e;
    e.kind = InputKind::PointerButton;
    e.button = button;
    e.pressed = pressed;
    e.x = x;
    e.y = y;
    e.clicks = clicks;
    e.mods.shift = shift;
    return e;
}

}  // namespace quorvel::test
