/*
 * Folds the vertical reach of a galley row's drawn glyphs into one span, going from each glyph to
 * its entries in `drawn`.
 */
#include "gui/row_ink.h"

#include <algorithm>

namespace quorvel {

InkSpan row_ink(const Galley& g, size_t row, float origin_y) {
    InkSpan ink;
    if (row >= g.rows.size()) return ink;
    for (const Glyph& gl : g.row_glyphs(row)) {
        for (uint32_t i = gl.first_drawn; i < gl.first_drawn + gl.drawn_count && i < g.drawn.size(); ++i) {
            const DrawnGlyph& dg = g.drawn[i];
            if (dg.face >= g.faces.size() || !g.faces[dg.face]) continue;
            const FontFace& face = *g.faces[dg.face];
            const float base = pixel_baseline(origin_y + dg.y);
            // With the baseline at 20 and an ink ascent of 11.2, the top is 20 - 12 - 1 = 7.
            ink.top = std::min(ink.top, base - std::ceil(face.ink_ascent(dg.size_px)) - 1.0f);
            ink.bottom = std::max(ink.bottom, base + std::ceil(face.ink_descent(dg.size_px)) + 1.0f);
        }
    }
    return ink;
}

}  // namespace quorvel
