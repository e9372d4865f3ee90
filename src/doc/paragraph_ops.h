#pragma once
// Paragraph formats of the selected paragraphs, page breaks, page setup and zoom.
#include <array>

#include "doc/document.h"

namespace quorvel {

inline constexpr std::array<float, 7> kZoomPresets{0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
inline constexpr float kMinZoom = 0.25f;
inline constexpr float kMaxZoom = 4.0f;

void set_paragraph_style(Doc& doc, StyleKind kind);
void change_list_level(Doc& doc, bool increase);
void set_line_spacing(Doc& doc, int16_t value);
void set_alignment(Doc& doc, Alignment value);
// Switches the list off when every selected paragraph already has this kind.
void set_list_kind(Doc& doc, ListKind kind);
void insert_page_break(Doc& doc);
void set_page_setup(Doc& doc, const PageSetup& setup);
float zoom_to_fit_width(Doc& doc);
float step_zoom(Doc& doc, bool up);

}  // namespace quorvel
