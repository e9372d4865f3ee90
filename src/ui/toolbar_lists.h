#pragma once
// What the toolbar's drop-down lists hold: paragraph styles, fonts, font sizes, line spacings.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "fonts/system_fonts.h"

namespace quorvel {

class GlyphAtlas;
class TextureBackend;

// Draws entries in their own fonts when given; without them the window's font stands in.
struct ListPainting {
    GlyphAtlas* atlas = nullptr;
    TextureBackend* textures = nullptr;
};

struct LineSpacingPreset {
    const char* label;
    uint16_t value;
};
inline constexpr std::array<LineSpacingPreset, 5> kLineSpacingPresets{
    {{"1,0", 240}, {"1,15", 276}, {"1,5", 360}, {"2,0", 480}, {"3,0", 720}}};

inline constexpr std::array<float, 15> kFontSizes{8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// "Normal", "Title" / "Judul dokumen", ...; a value above 4 reads as "Normal".
const char* style_label(StyleKind kind);
// 0.9 × the style's font size in points, within 11 to 20.
float style_preview_size(StyleKind kind);
bool style_is_strong(StyleKind kind);

// The preset's label, else v / 240 with two decimals and a full stop.
std::string line_spacing_label(uint16_t value);

// ASCII letters without regard to case, other bytes exactly.
bool font_names_match(std::string_view a, std::string_view b);
bool is_loaded_font(std::string_view name, std::span<const LoadedFontFamily> families);
// "Font" / "Jenis huruf", or the missing-font text with the name.
std::string font_list_tooltip(std::string_view name, std::span<const LoadedFontFamily> families);

void style_list_popup(StyleKind current, std::vector<Command>& commands);
void font_list_popup(const std::string& current, std::vector<Command>& commands, const ListPainting& painting,
                     std::span<const LoadedFontFamily> families);
void font_size_popup(float current, std::vector<Command>& commands);
void line_spacing_popup(uint16_t current, std::vector<Command>& commands);

}  // namespace quorvel
