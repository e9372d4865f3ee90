#pragma once
// The square toolbar buttons and their vector icons, painted from primitive shapes every frame.
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "app/command.h"

namespace quorvel {

enum class ToolbarIcon : uint8_t {
    New = 0,
    Open = 1,
    Save = 2,
    Undo = 3,
    Redo = 4,
    Cut = 5,
    Copy = 6,
    Paste = 7,
    Find = 8,
    AlignLeft = 9,
    AlignCenter = 10,
    AlignRight = 11,
    Justify = 12,
    Bullets = 13,
    Numbering = 14,
    DecreaseIndent = 15,
    IncreaseIndent = 16,
    PageBreak = 17,
    ClearFormatting = 18,
    InsertTable = 19,
    InsertPicture = 20,
    NewComment = 21,
};
inline constexpr int kToolbarIconCount = 22;

inline constexpr float kToolbarButtonSize = 26.0f;

// A colour with premultiplied alpha, as the icons are specified.
struct IconColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(IconColor, IconColor) = default;
};
constexpr IconColor icon_rgb(uint32_t hex) {
    return IconColor{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex), 255};
}
// Every channel, alpha included, times 0.35 and rounded to the nearest.
IconColor dim_icon_color(IconColor c);
// ImGui blends straight alpha: the premultiplied colour turned back.
ImU32 icon_draw_color(IconColor c);

struct ButtonResponse {
    ImVec2 min;
    ImVec2 max;
    bool clicked = false;  // primary button or keyboard activation; never for a disabled button
    bool hovered = false;  // also for a disabled button
};

// Takes exactly 26 × 26 at the row's next position and paints the selected or hovered
// background; `id` is unique in the current id scope.
ButtonResponse toggle_button(const char* id, bool enabled, bool selected);

// Paints an icon into the button area (its icon square is the area shrunk by 4).
void paint_toolbar_icon(ImDrawList& list, ImVec2 area_min, ImVec2 area_max, ToolbarIcon icon, bool enabled);

ButtonResponse icon_button(ToolbarIcon icon, const char* tooltip, bool enabled, bool selected);
// Never shown selected; appends the command when clicked.
void toolbar_button(std::vector<Command>& commands, ToolbarIcon icon, const char* tooltip, bool enabled,
                    Command command);
// Always enabled; appends the command when clicked.
void toolbar_toggle_button(std::vector<Command>& commands, ToolbarIcon icon, const char* tooltip, bool selected,
                           Command command);

}  // namespace quorvel
