/*
 * Sets ImGui's global style to one light look: a preset palette first, then this window's own
 * colours over it, then sizes, then two input flags. A colour slot that is not assigned here keeps
 * the preset's value. Colours are written as 0xRRGGBB and turned by rgb into the float form ImGui
 * stores. An ImGui context must be current, because both the style and the input settings live in
 * it.
 */
#include <imgui.h>

#include "app/app.h"

namespace quorvel {
namespace {

// Each byte is shifted down, masked and divided by 255: 0x1B6EC2 gives 27, 110 and 194, so about
// 0.106, 0.431 and 0.761. Bits above the low 24 are masked off, so opacity comes only from alpha.
ImVec4 rgb(uint32_t hex, float alpha = 1.0f) {
    return ImVec4(static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(hex & 0xFF) / 255.0f, alpha);
}

}  // namespace

void install_app_style() {
    // Must stay ahead of the assignments below: the preset fills the colour table and would
    // overwrite them.
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    ImVec4* c = style.Colors;

    // Text and the non-interactive look.
    c[ImGuiCol_Text] = rgb(0x1F2328);
    c[ImGuiCol_TextDisabled] = rgb(0x505050);
    c[ImGuiCol_TextSelectedBg] = rgb(0xE4EFFA);

    // Floating windows, popups and panels.
    c[ImGuiCol_WindowBg] = rgb(0xFFFFFF);
    // Alpha 0 lets the surface behind a child region show through; the white is not seen.
    c[ImGuiCol_ChildBg] = rgb(0xFFFFFF, 0.0f);
    c[ImGuiCol_PopupBg] = rgb(0xFFFFFF);
    c[ImGuiCol_MenuBarBg] = rgb(0xF4F6F8);
    c[ImGuiCol_Border] = rgb(0xD0D7DE);
    c[ImGuiCol_BorderShadow] = rgb(0x000000, 25.0f / 255.0f);
    c[ImGuiCol_TitleBg] = rgb(0xF4F6F8);
    c[ImGuiCol_TitleBgActive] = rgb(0xF4F6F8);
    c[ImGuiCol_TitleBgCollapsed] = rgb(0xF4F6F8);
    c[ImGuiCol_ModalWindowDimBg] = rgb(0x000000, 25.0f / 255.0f);

    // Buttons take the weak fills, frames (fields, check boxes, sliders) the strong ones.
    c[ImGuiCol_Button] = rgb(0xF5F7F9);
    c[ImGuiCol_ButtonHovered] = rgb(0xE4EFFA);
    c[ImGuiCol_ButtonActive] = rgb(0xE4EFFA);
    c[ImGuiCol_FrameBg] = rgb(0xE6E6E6);
    c[ImGuiCol_FrameBgHovered] = rgb(0xDCDCDC);
    c[ImGuiCol_FrameBgActive] = rgb(0xA5A5A5);
    c[ImGuiCol_CheckMark] = rgb(0x000000);
    c[ImGuiCol_SliderGrab] = rgb(0xA5A5A5);
    c[ImGuiCol_SliderGrabActive] = rgb(0x1B6EC2);

    // Selected and hovered choices: selection fill, open menus.
    c[ImGuiCol_Header] = rgb(0xE4EFFA);
    // Same fill as a resting selected row, so hovering does not change it; only pressing does.
    c[ImGuiCol_HeaderHovered] = rgb(0xE4EFFA);
    c[ImGuiCol_HeaderActive] = rgb(0xDCDCDC);
    c[ImGuiCol_NavHighlight] = rgb(0x1B6EC2);

    c[ImGuiCol_Separator] = rgb(0xD0D7DE);
    c[ImGuiCol_SeparatorHovered] = rgb(0x1B6EC2);
    c[ImGuiCol_SeparatorActive] = rgb(0x1B6EC2);
    c[ImGuiCol_ResizeGrip] = rgb(0xD0D7DE);
    c[ImGuiCol_ResizeGripHovered] = rgb(0x1B6EC2);
    c[ImGuiCol_ResizeGripActive] = rgb(0x1B6EC2);

    // Faint and extreme backgrounds: scroll bars, table rows.
    c[ImGuiCol_ScrollbarBg] = rgb(0xF7F9FB);
    c[ImGuiCol_ScrollbarGrab] = rgb(0xDCDCDC);
    c[ImGuiCol_ScrollbarGrabHovered] = rgb(0xA5A5A5);
    c[ImGuiCol_ScrollbarGrabActive] = rgb(0xA5A5A5);
    c[ImGuiCol_TableRowBg] = rgb(0xFFFFFF);
    c[ImGuiCol_TableRowBgAlt] = rgb(0xF7F9FB);
    c[ImGuiCol_TableHeaderBg] = rgb(0xE6E6E6);
    c[ImGuiCol_TableBorderStrong] = rgb(0xD0D7DE);
    c[ImGuiCol_TableBorderLight] = rgb(0xD0D7DE);

    c[ImGuiCol_Tab] = rgb(0xE6E6E6);
    c[ImGuiCol_TabHovered] = rgb(0xE4EFFA);
    c[ImGuiCol_TabActive] = rgb(0xFFFFFF);
    c[ImGuiCol_TabUnfocused] = rgb(0xE6E6E6);
    c[ImGuiCol_TabUnfocusedActive] = rgb(0xFFFFFF);
    c[ImGuiCol_PlotLines] = rgb(0x1B6EC2);
    c[ImGuiCol_PlotHistogram] = rgb(0x1B6EC2);
    c[ImGuiCol_DragDropTarget] = rgb(0x1B6EC2);

    // Plain assignments in pixels: scaling applied to these fields before this call is lost.
    style.WindowRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.ChildRounding = 0.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.FrameRounding = 3.0f;
    style.FrameBorderSize = 1.0f;
    style.GrabRounding = 3.0f;
    style.TabRounding = 3.0f;
    style.ScrollbarRounding = 3.0f;

    style.ItemSpacing = ImVec2(6.0f, 4.0f);
    style.FramePadding = ImVec2(8.0f, 4.0f);
    style.IndentSpacing = 16.0f;

    ImGuiIO& io = ImGui::GetIO();
    io.ConfigInputTextCursorBlink = true;
    // Ctrl with the wheel zooms the page, never the interface.
    io.FontAllowUserScaling = false;
}

}  // namespace quorvel
