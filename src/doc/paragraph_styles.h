#pragma once
// The values each paragraph style gives a paragraph and its text; the styles part of a saved
// package describes the same values.
#include <array>
#include <optional>

#include "doc/document.h"

namespace quorvel {

struct ParagraphStyleValues {
    uint16_t space_before = 0;  // twips
    uint16_t space_after = 160;
    uint16_t size = 22;  // half-points
    bool bold = false;
    std::optional<Rgb> color;
};

// Indexed by StyleKind.
inline constexpr std::array<ParagraphStyleValues, 5> kParagraphStyles{{
    {0, 160, 22, false, std::nullopt},             // Normal
    {0, 160, 56, false, std::nullopt},             // Title
    {480, 120, 32, true, Rgb{0x2F, 0x54, 0x96}},   // Heading 1
    {240, 80, 26, true, Rgb{0x2F, 0x54, 0x96}},    // Heading 2
    {200, 80, 24, true, Rgb{0x1F, 0x37, 0x63}},    // Heading 3
}};

inline const ParagraphStyleValues& paragraph_style_values(StyleKind kind) {
    const auto i = static_cast<size_t>(kind);
    return kParagraphStyles[i < kParagraphStyles.size() ? i : 0];
}

}  // namespace quorvel
