#pragma once
// Character format changes on the selection, or on the typing format when nothing is selected.
#include <array>
#include <optional>
#include <string_view>

#include "doc/document.h"

namespace quorvel {

enum class CharUpdateKind : uint8_t { Bold, Italic, Underline, Strike, Font, Size, Color, Highlight, ClearFormatting };

// One format update; only the field its kind names is read.
struct CharFormatUpdate {
    CharUpdateKind kind = CharUpdateKind::ClearFormatting;
    bool flag = false;
    uint8_t font = 0;
    uint16_t size = 22;
    std::optional<Rgb> color;
};

CharFormatUpdate set_char_bold(bool value);
CharFormatUpdate set_char_italic(bool value);
CharFormatUpdate set_char_underline(bool value);
CharFormatUpdate set_char_strike(bool value);
CharFormatUpdate set_char_font(uint8_t index);
CharFormatUpdate set_char_size(uint16_t half_points);
CharFormatUpdate set_char_color(std::optional<Rgb> color);
CharFormatUpdate set_char_highlight(std::optional<Rgb> color);
CharFormatUpdate clear_char_formatting();

// Changes only the fields the update names; the comment always stays.
void apply_update(CharFormat& format, const CharFormatUpdate& update);

// In points.
inline constexpr std::array<float, 15> kFontSizes{8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
inline constexpr uint16_t kMinHalfPoints = 2;
inline constexpr uint16_t kMaxHalfPoints = 3276;

void apply_char_format(Doc& doc, const CharFormatUpdate& update);
void toggle_bold(Doc& doc);
void toggle_italic(Doc& doc);
void toggle_underline(Doc& doc);
void toggle_strike(Doc& doc);
void set_font(Doc& doc, std::string_view name);
void set_font_size(Doc& doc, float points);
void step_font_size(Doc& doc, bool larger);

}  // namespace quorvel
