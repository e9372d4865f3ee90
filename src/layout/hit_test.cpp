/*
 * Maps a screen point to a document position, and a position back to a caret rectangle, reading a
 * finished layout without changing it. A point first picks its page, then the nearest line on that
 * page, then the glyph in that line; a position first finds its line, then its glyph. Both ways
 * rest on lines stored in document order, with pages that never decrease, and on one glyph for
 * each character of a row.
 */
#include "layout/hit_test.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "gui/shaping.h"

namespace quorvel {

// An offset at a wrap belongs to the row that begins there: with rows of 6 and 4 characters,
// offset 6 is on the second row. The paragraph's end, 10, lies past both and falls to the last
// row.
size_t line_of(const DocLayout& layout, uint64_t p, uint64_t o) {
    const size_t first = layout.para_first_line[p];
    const size_t last = layout.para_first_line[p + 1];
    for (size_t i = first; i < last; ++i) {
        const LineBox& l = layout.lines[i];
        if (l.char_start + l.char_count > o) return i;
    }
    return last > first ? last - 1 : first;
}

uint64_t line_end(const DocLayout& layout, size_t i) {
    const LineBox& l = layout.lines[i];
    const bool last_of_para = i + 1 >= layout.para_first_line[l.paragraph + 1];
    // A wrapped first row of 6 characters ends at 5, since offset 6 would put the caret on the
    // next row.
    if (!last_of_para && l.char_count != 0) return l.char_start + l.char_count - 1;
    return l.char_start + l.char_count;
}

std::pair<Position, Position> line_range_at(const DocLayout& layout, uint64_t p, uint64_t o) {
    const size_t i = line_of(layout, p, o);
    return {Position{p, layout.lines[i].char_start}, Position{p, line_end(layout, i)}};
}

Position hit_test_line(const DocLayout& layout, size_t i, float x) {
    const LineBox& l = layout.lines[i];
    const GalleyRef shown = drawable(layout.galleys[l.paragraph]);
    const Galley& g = *shown;
    if (l.row < g.rows.size()) {
        const auto glyphs = g.row_glyphs(l.row);
        for (size_t k = 0; k < glyphs.size(); ++k) {
            // The left half of a glyph gives the offset before it, the right half the offset after
            // it.
            if (x - l.x < glyphs[k].x + glyphs[k].advance / 2) return Position{l.paragraph, l.char_start + k};
        }
    }
    return Position{l.paragraph, line_end(layout, i)};
}

float x_of_offset(const DocLayout& layout, size_t i, uint64_t o) {
    const LineBox& l = layout.lines[i];
    const GalleyRef shown = drawable(layout.galleys[l.paragraph]);
    const Galley& g = *shown;
    if (l.row >= g.rows.size()) return l.x;
    const auto glyphs = g.row_glyphs(l.row);
    const uint64_t k = o > l.char_start ? o - l.char_start : 0;
    if (k < glyphs.size()) return l.x + glyphs[k].x;
    if (glyphs.empty()) return l.x + g.rows[l.row].left;
    return l.x + glyphs.back().x + glyphs.back().advance;
}

CaretRect caret_rect(const DocLayout& layout, uint64_t p, uint64_t o) {
    const size_t i = line_of(layout, p, o);
    const LineBox& l = layout.lines[i];
    const float x = x_of_offset(layout, i, o);
    const GalleyRef shown = drawable(layout.galleys[l.paragraph]);
    const Galley& g = *shown;
    const Glyph* ref = nullptr;
    if (l.row < g.rows.size()) {
        const auto glyphs = g.row_glyphs(l.row);
        const uint64_t k = o > l.char_start ? o - l.char_start : 0;
        // The caret takes its height from the glyph before it, or from the first glyph at the
        // row's start; without either, the line box serves.
        if (k >= 1 && k - 1 < glyphs.size()) ref = &glyphs[k - 1];
        else if (k == 0 && !glyphs.empty()) ref = &glyphs[0];
    }
    float top = l.top, bottom = l.bottom;
    if (ref) {
        top = l.y + ref->baseline - ref->ascent;
        bottom = top + ref->height;
    }
    return CaretRect{l.page, x, top, x + 1, bottom};
}

std::pair<size_t, size_t> lines_of_page(const DocLayout& layout, uint64_t page) {
    auto lo = std::lower_bound(layout.lines.begin(), layout.lines.end(), page,
                               [](const LineBox& l, uint64_t pg) { return l.page < pg; });
    auto hi = std::upper_bound(lo, layout.lines.end(), page, [](uint64_t pg, const LineBox& l) { return pg < l.page; });
    return {static_cast<size_t>(lo - layout.lines.begin()), static_cast<size_t>(hi - layout.lines.begin())};
}

uint64_t page_at(const PageGeometry& geometry, float y) {
    // With pages 800 high, a point 850 below min_y gives 830 / 820, page 1. At 830 it gives 810 /
    // 820, page 0, so the gap under a page counts as that page.
    const double f = std::floor((static_cast<double>(y) - geometry.min_y - kPageGap) / (geometry.page_height + kPageGap));
    // Clamp in floating point: converting NaN or a negative value to unsigned is undefined.
    if (!(f > 0)) return 0;
    const double last = static_cast<double>(geometry.page_count > 0 ? geometry.page_count - 1 : 0);
    return static_cast<uint64_t>(std::min(f, last));
}

Position hit_test_point(const PageGeometry& geometry, const DocLayout& layout, float x, float y) {
    if (layout.lines.empty()) return Position{0, 0};
    const uint64_t page = page_at(geometry, y);
    const auto [h, g] = lines_of_page(layout, page);
    const float xp = x - geometry.page_left;
    if (h == g) {
        size_t line = h == 0 ? 0 : h - 1;
        line = std::min(line, layout.lines.size() - 1);
        return hit_test_line(layout, line, xp);
    }
    const float yp = y - geometry.page_top(page);
    // Tuples compare from left to right: a line whose cell holds the point beats the others, then
    // vertical distance decides, then horizontal. Ties keep the earlier line.
    auto key = [&](const LineBox& l) {
        float vertical = 0;
        if (yp < l.top) vertical = l.top - yp;
        else if (yp > l.bottom) vertical = yp - l.bottom;
        if (l.cell_rect && xp >= l.cell_rect->x0 && xp <= l.cell_rect->x1 && yp >= l.cell_rect->y0 &&
            yp <= l.cell_rect->y1)
            return std::make_tuple(false, vertical, 0.0f);
        float horizontal = 0;
        if (xp < l.clip_left) horizontal = l.clip_left - xp;
        else if (xp > l.clip_right) horizontal = xp - l.clip_right;
        return std::make_tuple(true, vertical, horizontal);
    };
    size_t best = h;
    auto best_key = key(layout.lines[h]);
    for (size_t i = h + 1; i < g; ++i) {
        auto k = key(layout.lines[i]);
        if (k < best_key) {
            best = i;
            best_key = k;
        }
    }
    return hit_test_line(layout, best, xp);
}

}  // namespace quorvel
