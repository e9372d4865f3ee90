#pragma once
// The interface font baked at the sizes the window uses.
#include <imgui.h>

#include "gui/font_registry.h"

namespace quorvel {

inline constexpr float kUiFontSize = 14.0f;

// Bakes the interface font (the registry's proportional family) at its default size and at 12,
// 16, 18 and 28, and makes the default size ImGui's default font.
void install_ui_fonts(ImFontAtlas& atlas, const FontRegistry& registry = FontRegistry::global());
// The baked font nearest to the size, or null (ImGui's current font) before install_ui_fonts.
ImFont* ui_font(float size);

}  // namespace quorvel
