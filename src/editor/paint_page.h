#pragma once
// Paints one page of a layout: text, list markers, cell borders, pictures.
#include <functional>

#include "doc/document.h"
#include "editor/page_painter.h"
#include "editor/texture_cache.h"
#include "layout/layout.h"

namespace quorvel {

struct SelectionContext {
    bool empty = true;
    Position caret;
    Position start;
    Position end;
    const DocContent* content = nullptr;
};

SelectionContext selection_context(const Doc& doc);
bool position_in_selection(const SelectionContext& context, uint64_t p);
using SelectionPredicate = bool (*)(const SelectionContext&, uint64_t);
inline bool never_selected(const SelectionContext&, uint64_t) { return false; }

struct PaintPageArgs {
    Rect visible;
    const DocLayout* layout = nullptr;
    const DocContent* content = nullptr;
    const TextureCache* textures = nullptr;
    uint64_t page = 0;
    float origin_x = 0, origin_y = 0;
    // The sheet on screen; a header or footer is painted at its own origin within it.
    float page_left = 0, page_right = 0, page_top = 0, page_bottom = 0;
    float scale = kPointScale;
    SelectionContext selection;
    SelectionPredicate selected = never_selected;
    // Painted after the text backgrounds and before the glyphs (the selection highlight).
    std::function<void()> under_text;
};

void paint_page(PagePainter& painter, const PaintPageArgs& args);

// Label of an object placeholder: "Picture (PNG)", "Text box", ... in the current language.
std::string placeholder_label(const EmbeddedObject& object);

inline constexpr Color32 kBorderOffColor = rgba(0xC8, 0xD2, 0xE0);
inline constexpr Color32 kPlaceholderFill = rgba(0xF4, 0xF6, 0xF9);
inline constexpr Color32 kPlaceholderOutline = rgba(0xB8, 0xC2, 0xCE);
inline constexpr Color32 kPlaceholderLabel = rgba(0x6A, 0x73, 0x7D);
inline constexpr Color32 kPlaceholderText = rgba(0x1F, 0x23, 0x28);
inline constexpr Color32 kPictureFrame = rgba(0x1B, 0x6E, 0xC2);

}  // namespace quorvel
