/*
 * Applies paragraph formats to the paragraphs the selection touches, and handles page breaks, page
 * setup and zoom. Edits of the document call push_undo before the first change and reach
 * paragraphs through paragraph_mut; the zoom functions change only the view state in Doc and
 * record no undo step.
 */
#include "doc/paragraph_ops.h"

#include <algorithm>
#include <cmath>

#include "doc/editing.h"
#include "doc/paragraph_styles.h"
#include "doc/undo.h"

namespace quorvel {

namespace {

struct ParagraphSpan {
    size_t first = 0;
    size_t last = 0;
};

// From the selection start's paragraph to the end's, both included (an end at offset 0 counts).
ParagraphSpan selected_paragraphs(const Doc& doc) {
    const size_t last = doc.content.size() - 1;
    return {std::min<size_t>(doc.selection_start().paragraph, last),
            std::min<size_t>(doc.selection_end().paragraph, last)};
}

// Calls paragraph_mut only where the value differs, so the other paragraphs stay untouched.
template <class Field, class Value>
void set_where_different(Doc& doc, Field ParagraphFormat::*field, Value value) {
    const ParagraphSpan span = selected_paragraphs(doc);
    for (size_t i = span.first; i <= span.last; ++i)
        if (doc.content.para(i).format.*field != value) paragraph_mut(doc.content, i).format.*field = value;
}

float to_two_decimals(float z) { return std::round(std::clamp(z, kMinZoom, kMaxZoom) * 100.0f) / 100.0f; }

}  // namespace

void set_paragraph_style(Doc& doc, StyleKind kind) {
    push_undo(doc, UndoKind::Structural);
    const ParagraphStyleValues& style = paragraph_style_values(kind);
    // Overwrites size, weight and color even where they were set by hand; the other character
    // attributes stay.
    auto restyle = [&](CharFormat& f) {
        f.size = style.size;
        f.bold = style.bold;
        f.color = style.color;
    };
    const ParagraphSpan span = selected_paragraphs(doc);
    for (size_t i = span.first; i <= span.last; ++i) {
        Paragraph& p = paragraph_mut(doc.content, i);
        p.format.style = kind;
        p.format.space_before = style.space_before;
        p.format.space_after = style.space_after;
        for (auto& f : p.formats) restyle(f);
        // The mark too, so that text typed into an empty paragraph has the style.
        restyle(p.mark_format);
    }
    doc.typing_format.reset();
}

void change_list_level(Doc& doc, bool increase) {
    push_undo(doc, UndoKind::Structural);
    const ParagraphSpan span = selected_paragraphs(doc);
    for (size_t i = span.first; i <= span.last; ++i) {
        // The level stays within 0 to 8. An unchanged level, such as 8 on increase, skips
        // paragraph_mut.
        const uint8_t level = doc.content.para(i).format.list_level;
        const uint8_t next = increase ? static_cast<uint8_t>(std::min(level + 1, 8))
                                      : static_cast<uint8_t>(level == 0 ? 0 : level - 1);
        if (next != level) paragraph_mut(doc.content, i).format.list_level = next;
    }
}

void set_line_spacing(Doc& doc, int16_t value) {
    push_undo(doc, UndoKind::Structural);
    set_where_different(doc, &ParagraphFormat::line_spacing, value);
}

void set_alignment(Doc& doc, Alignment value) {
    push_undo(doc, UndoKind::Structural);
    set_where_different(doc, &ParagraphFormat::alignment, value);
}

void set_list_kind(Doc& doc, ListKind kind) {
    const ParagraphSpan span = selected_paragraphs(doc);
    // Decided over the whole selection before any change: if only some paragraphs have this kind,
    // all get it, and a second call then removes it.
    bool all = true;
    for (size_t i = span.first; i <= span.last; ++i) all = all && doc.content.para(i).format.list_kind == kind;
    push_undo(doc, UndoKind::Structural);
    set_where_different(doc, &ParagraphFormat::list_kind, all ? ListKind::None : kind);
}

void insert_page_break(Doc& doc) {
    // A break inside a cell has no meaning; a selection reaching into a table is refused too,
    // as deleting it would merge body text with a cell.
    const Position anchor = clamp_position(doc.content, doc.anchor);
    const Position caret = clamp_position(doc.content, doc.caret);
    if (doc.content.para(anchor.paragraph).table_cell || doc.content.para(caret.paragraph).table_cell) return;
    push_undo(doc, UndoKind::Structural);
    const Position pos = doc.has_selection() ? delete_range(doc.content, doc.anchor, doc.caret) : caret;
    doc.anchor = doc.caret = pos;
    // The break is a flag on the second half rather than a character. At offset 0 the first half
    // remains as an empty paragraph before the break.
    const size_t n = split_paragraph(doc.content, pos.paragraph, pos.offset);
    if (!doc.content.para(n).format.page_break_before) paragraph_mut(doc.content, n).format.page_break_before = true;
    doc.anchor = doc.caret = Position{n, 0};
}

void set_page_setup(Doc& doc, const PageSetup& setup) {
    if (setup == doc.content.page_setup) return;
    push_undo(doc, UndoKind::Structural);
    doc.content.page_setup = setup;
    // No paragraph changes here, so the revision has to be renewed directly.
    doc.content.revision = next_generation();
}

float zoom_to_fit_width(Doc& doc) {
    // Twips to pixels at 96 per inch: a width of 12240 is 612 points or 816 pixels. A view 1056
    // wide leaves 1000 after the two subtractions, which gives 1.2255 and a zoom of 1.23.
    const float page_px = static_cast<float>(doc.content.page_setup.width) / 20.0f * 1.3333334f;
    const float z = (doc.view_size[0] - 40.0f - 16.0f) / page_px;
    // A page without width or a view without a finite size gives no zoom to fit.
    if (page_px <= 0.0f || !std::isfinite(z)) return doc.zoom;
    doc.zoom = to_two_decimals(z);
    doc.scroll_to_caret = true;
    return doc.zoom;
}

// Goes to the next preset, so 1.1 becomes 1.25 going up and 1.0 going down. Beyond the presets it
// multiplies or divides by 1.25: 3.0 goes to 3.75, then to the cap of 4.0.
float step_zoom(Doc& doc, bool up) {
    const float z = doc.zoom;
    if (!std::isfinite(z)) return z;
    float next;
    if (up) {
        next = z * 1.25f;
        for (float preset : kZoomPresets) {
            // The tolerance keeps a zoom within rounding of a preset from stopping at that same
            // preset.
            if (preset > z + 0.001f) {
                next = preset;
                break;
            }
        }
    } else {
        next = z / 1.25f;
        for (auto it = kZoomPresets.rbegin(); it != kZoomPresets.rend(); ++it) {
            if (*it < z - 0.001f) {
                next = *it;
                break;
            }
        }
    }
    doc.zoom = to_two_decimals(next);
    doc.scroll_to_caret = true;
    return doc.zoom;
}

}  // namespace quorvel
