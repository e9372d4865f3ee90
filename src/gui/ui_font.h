#pragma once
// The font of menus and dialogs, baked by ImGui from the registry's proportional family.
#include <imgui.h>

#include "gui/font_registry.h"

namespace quorvel {

// Glyph ranges of the window's texts: Latin-1, Latin Extended and the punctuation and symbols
// the menus use (— • … ✔ ✖ − × and U+FFFD). Zero-terminated pairs, as ImGui takes them.
const ImWchar* ui_glyph_ranges();

// Adds the proportional family at a pixel size to the atlas: its first face with the later faces
// merged in for what the first lacks. Falls back to ImGui's own font when the family is empty.
ImFont* add_ui_font(ImFontAtlas& atlas, float size_px, const FontRegistry& registry = FontRegistry::global());

}  // namespace quorvel
