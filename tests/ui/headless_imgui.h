/*
 * Lets a test draw widgets and use them with no window or renderer. The test hands over a callable
 * that draws; frame() runs it between NewFrame and EndFrame, and click() and hover() change the
 * mouse state before they run it. Open menus and other widget state stay in the context from one
 * frame to the next, so a test runs some frames, asks open_popup() for the menu and row_centre()
 * for the next point to click. describe() turns the commands that come out into strings that can
 * be compared and printed.
 */
#pragma once
// An ImGui context without backends, with frames driven by a scripted mouse, and a readable form
// of commands for comparisons.
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/command.h"

namespace quorvel::test {

// The static helpers read ImGui's current context, so they need a live object of this class.
class HeadlessImGui {
public:
    HeadlessImGui() {
        previous_ = ImGui::GetCurrentContext();
        context_ = ImGui::CreateContext();
        // CreateContext makes the new context current only when there is none, so this is needed
        // when another one already exists.
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        // No settings file, so window positions do not carry over from one run to the next.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 800);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // NewFrame requires a built font atlas, and no backend is there to ask for it. The pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // Far outside the display, so nothing is hovered until a test moves the pointer.
        io.MousePos = ImVec2(-1000, -1000);
    }
    // DestroyContext leaves no context current when it destroys the current one, so the previous
    // one is restored after it.
    ~HeadlessImGui() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    template <class F>
    void frame(F&& body) {
        ImGui::NewFrame();
        body();
        ImGui::EndFrame();
    }
    // Moves, presses and releases over three frames, then one more frame at rest.
    template <class F>
    void click(ImVec2 at, F&& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(body);
        // Press and release need a frame each: NewFrame finds a click by comparing the button with
        // its state in the frame before. The body therefore runs four times per click.
        io.MouseDown[0] = true;
        frame(body);
        io.MouseDown[0] = false;
        frame(body);
        frame(body);
    }
    template <class F>
    void hover(ImVec2 at, F&& body, int frames = 3) {
        ImGui::GetIO().MousePos = at;
        for (int i = 0; i < frames; ++i) frame(body);
    }

    // The open popup at a depth (0: the menu opened from the bar), or null.
    static ImGuiWindow* open_popup(int depth = 0) {
        // The window can also be null for a popup that has been opened but not yet drawn.
        ImGuiContext& g = *GImGui;
        if (depth >= g.OpenPopupStack.Size) return nullptr;
        return g.OpenPopupStack[depth].Window;
    }
    static int open_popups() { return GImGui->OpenPopupStack.Size; }

    // The centre of row `row` of a vertical list of one-line items in a window.
    static ImVec2 row_centre(const ImGuiWindow* window, int row, float separators_before = 0) {
        // `row` counts text items only, and separators are passed apart. With a text height of 13
        // and a spacing of 4, row 3 after one separator lies at 3 × 17 + 5 + 6.5 = 62.5 below the
        // start of the content.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float line = ImGui::GetTextLineHeight() + style.ItemSpacing.y;
        const float y = window->DC.CursorStartPos.y + row * line + separators_before * (1.0f + style.ItemSpacing.y) +
                        ImGui::GetTextLineHeight() * 0.5f;
        return ImVec2(window->Pos.x + 30.0f, y);
    }

private:
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* context_ = nullptr;
};

// Joins the call operators of several lambdas in one object, so that std::visit picks by the type
// of the command.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The kind's number with its payload, e.g. "39:4" for EditTable with delete row.
inline std::string describe(const Command& command) {
    // The generic lambda takes each kind not listed above it and gives an empty payload, so such
    // commands compare equal whatever they hold. Zoom is rounded to three decimals: 1.0 gives
    // "1.000".
    std::string payload = std::visit(
        Overloaded{
            [](const cmd::OpenRecent& c) { return fmt::format("{}", c.index); },
            [](const cmd::ToggleCharStyle& c) { return fmt::format("{}", c.style); },
            [](const cmd::StepFontSize& c) { return fmt::format("{}", c.larger); },
            [](const cmd::SetAlignment& c) { return fmt::format("{}", static_cast<int>(c.value)); },
            [](const cmd::SetListKind& c) { return fmt::format("{}", static_cast<int>(c.value)); },
            [](const cmd::ChangeIndent& c) { return fmt::format("{}", c.increase); },
            [](const cmd::SetLineSpacing& c) { return fmt::format("{}", c.value); },
            [](const cmd::SetParagraphStyle& c) { return fmt::format("{}", static_cast<int>(c.value)); },
            [](const cmd::EditTable& c) { return fmt::format("{}", static_cast<int>(c.op)); },
            [](const cmd::SetPaperSize& c) { return fmt::format("{}x{}", c.width, c.height); },
            [](const cmd::SetOrientation& c) { return fmt::format("{}", c.landscape); },
            [](const cmd::SetMargins& c) { return fmt::format("{}", c.margin); },
            [](const cmd::SetZoom& c) { return fmt::format("{:.3f}", c.zoom); },
            [](const cmd::SetLanguage& c) { return fmt::format("{}", static_cast<int>(c.language)); },
            [](const cmd::ActivateTab& c) { return fmt::format("{}", c.index); },
            [](const auto&) { return std::string(); },
        },
        command);
    // The number is the position in the variant and shifts when a kind is added before it, so
    // expected values are better made with describe() than written out.
    std::string out = std::to_string(command.index());
    if (!payload.empty()) out += ":" + payload;
    return out;
}

inline std::vector<std::string> describe_all(const std::vector<Command>& commands) {
    std::vector<std::string> out;
    for (const Command& c : commands) out.push_back(describe(c));
    return out;
}

}  // namespace quorvel::test
