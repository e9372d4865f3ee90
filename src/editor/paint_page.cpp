/*
 * Paints one page of a layout in layers: text backgrounds, whatever under_text draws, glyphs with
 * list markers, cell borders, then pictures or their placeholders. Lines are first gathered into
 * runs of one paragraph, and the visibility and clip band found for a run serve both text passes.
 * Body, headers and footers take the same path, since the arguments carry the layout, its content
 * and the origin added to its coordinates. The selection arrives as a snapshot with a test
 * function, used here to frame selected pictures.
 */
#include "editor/paint_page.h"

#include <algorithm>

#include "core/language.h"
#include "gui/row_ink.h"
#include "layout/hit_test.h"

namespace quorvel {

SelectionContext selection_context(const Doc& doc) {
    SelectionContext c;
    c.empty = !doc.has_selection();
    c.caret = doc.caret;
    c.start = doc.selection_start();
    c.end = doc.selection_end();
    // The content is borrowed, so the Doc must outlive the context.
    c.content = &doc.content;
    return c;
}

// Tests the start of paragraph p against a half-open range. A selection from {2, 1} to {4, 0}
// holds paragraph 3, but not 2 or 4. Without a selection, a caret standing at the paragraph's
// start counts.
bool position_in_selection(const SelectionContext& c, uint64_t p) {
    const Position at{p, 0};
    if (!c.empty) return c.start <= at && at < c.end;
    const Position caret = c.content ? clamp_position(*c.content, c.caret) : c.caret;
    return caret == at;
}

std::string placeholder_label(const EmbeddedObject& o) {
    switch (o.kind) {
        case ObjectKind::TextBox: return tr("Text box", "Kotak teks");
        case ObjectKind::Shape: return tr("Shape", "Bentuk");
        case ObjectKind::Chart: return tr("Chart", "Bagan");
        case ObjectKind::Equation: return tr("Equation", "Persamaan");
        case ObjectKind::Other: return tr("Object", "Objek");
        default: break;
    }
    std::string word = tr("Picture", "Gambar");
    if (o.picture) {
        std::string ext = o.picture->extension;
        // Only ASCII letters are raised, so other bytes pass unchanged: "png" gives "Picture
        // (PNG)" in English.
        for (char& ch : ext)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        word += " (" + ext + ")";
    }
    return word;
}

namespace {

float first_baseline(const Galley& g) {
    // Every glyph of a row stands on the row's baseline.
    if (g.rows.empty() || g.rows[0].glyph_count == 0) return 0;
    return g.rows[0].baseline;
}

void paint_placeholder(PagePainter& painter, const Rect& r, const EmbeddedObject& o, float scale) {
    painter.rect(r, 2.0f, kPlaceholderFill, Stroke{1.0f, kPlaceholderOutline});
    // The clip is drawn in by 1 so that text doesn't run over the outline.
    const Rect clip = r.grow(-1.0f).intersect(painter.clip());
    // Leaves 4 on either side; the minimum of 10 keeps the wrap width positive in a very narrow
    // box.
    const float wrap = std::max(r.width() - 8.0f, 10.0f);
    // Sizes follow the zoom within limits: at scale 2 the label would be 18 and is held at 13,
    // while the text reaches 22.
    const float label_size = std::clamp(scale * 9.0f, 9.0f, 13.0f);
    const float text_size = std::clamp(scale * 11.0f, 8.0f, 22.0f);
    float label_height = 0;
    // An equation gets no label; its text is centred in the box instead of starting below one.
    if (o.kind != ObjectKind::Equation) {
        GalleyRef label = layout_plain_text(placeholder_label(o), label_size, kPlaceholderLabel, wrap);
        label_height = label->height();
        painter.text(label, r.x0 + 4.0f, r.y0 + 3.0f, kPlaceholderLabel, clip, TextLayer::Glyphs, {});
    }
    if (!o.text.empty()) {
        GalleyRef text = layout_plain_text(o.text, text_size, kPlaceholderText, wrap);
        if (o.kind == ObjectKind::Equation) {
            const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
            // Subtracting min_x centres the text itself even when its left edge is not at the
            // galley's origin.
            painter.text(text, cx - text->width() / 2 - text->min_x, cy - text->height() / 2, kPlaceholderText, clip,
                         TextLayer::Glyphs, {});
        } else {
            painter.text(text, r.x0 + 4.0f, r.y0 + 3.0f + label_height + 2.0f, kPlaceholderText, clip,
                         TextLayer::Glyphs, {});
        }
    }
}

}  // namespace

// The layout is required, as are content and selected once the page has pictures; textures and
// under_text may be null.
void paint_page(PagePainter& painter, const PaintPageArgs& a) {
    const DocLayout& layout = *a.layout;
    const auto [first, last] = lines_of_page(layout, a.page);
    const bool h_visible = a.page_left <= a.visible.x1 && a.page_right >= a.visible.x0;
    const Rect base_clip = painter.clip();

    // The page's own band: oversized rows never draw over the next page.
    const Rect page_band{a.page_left, a.page_top, a.page_right, a.page_bottom};

    // Runs of consecutive lines of one paragraph, with their bands: the rows' boxes, grown to
    // hold the ink of the first and last rows (accents over capitals reach above a row's top).
    // Only the run's own rows are painted, so the growth never shows a row of another page.
    struct Run {
        size_t first;
        uint64_t paragraph;
        bool visible;
        Rect band;
        RowRange rows;
    };
    std::vector<Run> runs;
    for (size_t i = first; i < last;) {
        const uint64_t p = layout.lines[i].paragraph;
        size_t j = i + 1;
        while (j < last && layout.lines[j].paragraph == p) ++j;
        const LineBox& l0 = layout.lines[i];
        const LineBox& l1 = layout.lines[j - 1];
        float run_top = l0.top + a.origin_y;
        float run_bottom = l1.bottom + a.origin_y;
        // Ink stays within a few em of its baseline (three at most, see FontFace), so runs
        // further from the view than that stay unmeasured.
        const float reach = 4.0f * std::max(l0.bottom - l0.top, l1.bottom - l1.top) + 2.0f;
        bool visible = h_visible && run_bottom + reach >= a.visible.y0 && run_top - reach <= a.visible.y1;
        if (visible && p < layout.galleys.size() && layout.galleys[p]) {
            // g refers into shown, which has to stay in scope while the ink is measured.
            const GalleyRef shown = drawable(layout.galleys[p]);
            const Galley& g = *shown;
            const InkSpan top_ink = row_ink(g, l0.row, l0.y + a.origin_y);
            const InkSpan bottom_ink = row_ink(g, l1.row, l1.y + a.origin_y);
            if (!top_ink.empty()) run_top = std::min(run_top, top_ink.top);
            if (!bottom_ink.empty()) run_bottom = std::max(run_bottom, bottom_ink.bottom);
        }
        // Tested again with the measured extent, which drops runs that passed on reach alone.
        visible = visible && run_bottom >= a.visible.y0 && run_top <= a.visible.y1;
        const Rect band = Rect{a.page_left, run_top, a.page_right, run_bottom}.intersect(base_clip).intersect(page_band);
        // The row range excludes its end: rows 2 to 4 become {2, 5}. A paragraph split between
        // pages thus paints its own part on each.
        runs.push_back(Run{i, p, visible, band, RowRange{l0.row, l1.row + 1}});
        i = j;
    }
    // Backgrounds of all runs come before any glyphs, so one paragraph's background can't cover
    // ink reaching over from its neighbour.
    for (const Run& r : runs) {
        const LineBox& l0 = layout.lines[r.first];
        if (r.visible)
            painter.text(layout.galleys[r.paragraph], l0.x + a.origin_x, l0.y + a.origin_y, rgba(0, 0, 0), r.band,
                         TextLayer::Backgrounds, r.rows);
    }
    if (a.under_text) a.under_text();
    for (const Run& r : runs) {
        const LineBox& l0 = layout.lines[r.first];
        const uint64_t p = r.paragraph;
        if (r.visible)
            painter.text(layout.galleys[p], l0.x + a.origin_x, l0.y + a.origin_y, rgba(0, 0, 0), r.band, TextLayer::Glyphs,
                         r.rows);
        // The marker belongs to row 0, so a paragraph continued from an earlier page doesn't get
        // it again.
        if (l0.row == 0 && p < layout.markers.size() && layout.markers[p].galley) {
            const ListMarker& m = layout.markers[p];
            const Galley& g = *layout.galleys[p];
            float y;
            if (!g.rows.empty() && g.rows[0].glyph_count > 0) {
                // Puts both baselines on one line: with l0.y 100, text baseline 15 and marker
                // baseline 12, the marker goes at 103 before the origin is added.
                y = l0.y + first_baseline(g) - first_baseline(*m.galley) + a.origin_y;
            } else {
                // An empty first row has no glyph to align with, so the marker's bottom meets the
                // line's bottom.
                y = l0.bottom - m.galley->height() + a.origin_y;
            }
            painter.text(m.galley, m.x + a.origin_x, y, rgba(0, 0, 0), base_clip, TextLayer::Glyphs, {});
        }
    }

    // Border width grows with zoom but never falls below 1: zoom 2 gives 1.5, zoom 1 gives 1.
    const Stroke on{std::max(layout.zoom * 0.75f, 1.0f), rgba(0, 0, 0)};
    const Stroke off{1.0f, kBorderOffColor};
    for (const CellBox& c : layout.cells) {
        if (c.page != a.page) continue;
        const Stroke& s = c.borders_on ? on : off;
        const float x0 = c.x0 + a.origin_x, y0 = c.y0 + a.origin_y, x1 = c.x1 + a.origin_x, y1 = c.y1 + a.origin_y;
        painter.line(x0, y0, x0, y1, s);
        painter.line(x1, y0, x1, y1, s);
        if (c.bottom_border) painter.line(x0, y1, x1, y1, s);
        if (c.top_border) painter.line(x0, y0, x1, y0, s);
    }

    for (const PictureBox& b : layout.pictures) {
        if (b.page != a.page) continue;
        const Rect r{b.min_x + a.origin_x, b.min_y + a.origin_y, b.max_x + a.origin_x, b.max_y + a.origin_y};
        if (r.y1 < a.visible.y0 || r.y0 > a.visible.y1 || r.x1 < a.visible.x0 || r.x0 > a.visible.x1) continue;
        const EmbeddedObject* o = a.content->object(b.object);
        if (!o) continue;
        // A missing cache, a missing entry and an entry without a texture all lead to the
        // placeholder.
        const TextureEntry* t = a.textures ? a.textures->find(a.content->doc_id, b.object) : nullptr;
        if (t && t->texture) {
            painter.image(t->texture, r, base_clip.intersect(page_band));
        } else {
            paint_placeholder(painter, r, *o, a.scale);
        }
        // Floating pictures get no frame. For the others, the test is made on the paragraph that
        // holds the picture.
        if (!b.floating && a.selected(a.selection, b.paragraph))
            painter.rect(r.grow(1.5f), 0.0f, std::nullopt, Stroke{1.5f, kPictureFrame});
    }
}

}  // namespace quorvel
