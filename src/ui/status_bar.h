#pragma once
// The status bar: the caret's page, the word and character counts, the latest status message,
// and the zoom controls of the active tab.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command.h"
#include "doc/text_counts.h"
#include "ui/panels.h"

namespace quorvel {

struct CaretPage {
    uint64_t page = 1;   // from 1
    uint64_t count = 1;  // pages in the layout
};
// Page 1 of 1 without a layout; otherwise the page of the line the caret stands on.
CaretPage caret_page(const Doc& doc);

// Characters: code points of every paragraph; words: runs without White_Space, per paragraph.
TextCounts count_text(const DocContent& content);
// count_text, made once per revision and kept in the tab's cache.
TextCounts document_counts(Doc& doc);

std::string page_text(const CaretPage& page);
std::string words_text(uint64_t words);
std::string characters_text(uint64_t characters);
// The zoom factor as a whole percentage: 1.1 reads "110%".
std::string zoom_percent_text(float zoom);

inline constexpr float kZoomPresets[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
bool zoom_preset_selected(float zoom, float preset);

void zoom_presets_popup(float zoom, std::vector<Command>& commands);
void show_zoom_controls(const Doc& doc, std::vector<Command>& commands);
void show_status_bar(std::vector<Doc>& tabs, size_t active, const std::optional<std::string>& status,
                     std::vector<Command>& commands);
// Panel 6, drawn every frame.
void show_status_bar_panel(PanelLayout& room, std::vector<Doc>& tabs, size_t active,
                           const std::optional<std::string>& status, std::vector<Command>& commands);

}  // namespace quorvel
