#pragma once
// The text-colour and highlight controls: a swatch that applies the last colour again and an
// arrow that opens a palette of fifteen colours and a no-colour entry.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/command.h"
#include "ui/toolbar_icons.h"

namespace quorvel {

extern const std::array<Rgb, 15> TEXT_PALETTE;
extern const std::array<Rgb, 15> HIGHLIGHT_PALETTE;

enum class SwatchKind : uint8_t { TextColor, Highlight };

// "#" and six upper-case hexadecimal digits.
std::string color_tooltip(Rgb color);

// 26 × 26; the bar shows the colour, or a grey frame when there is none.
ButtonResponse color_swatch_button(SwatchKind kind, std::optional<Rgb> color, const char* tooltip);
// 12 × 26 with a downward triangle.
ButtonResponse color_dropdown_button(const char* id, const char* tooltip);

using PaletteCallback = void (*)(std::vector<Command>& commands, std::optional<Rgb> color);
void push_text_color_command(std::vector<Command>& commands, std::optional<Rgb> color);
void push_highlight_command(std::vector<Command>& commands, std::optional<Rgb> color);

// Toggles the palette on a click of its arrow and, while it is open, draws it under the arrow and
// hands a choice to the callback. Closes on Escape and on any click but one on the arrow.
void palette_popup(const ButtonResponse& arrow, const char* popup_id, std::span<const Rgb> colors,
                   const char* none_label, std::vector<Command>& commands, PaletteCallback callback);

}  // namespace quorvel
