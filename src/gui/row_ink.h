#pragma once
// Where the glyphs of a galley's rows actually draw, which may reach beyond the rows' boxes
// (accents on capitals stand above the ascender), so that clips can hold them whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "gui/shaping.h"

namespace quorvel {

// Rows [first, last) of a galley; the default is every row.
struct RowRange {
    size_t first = 0;
    size_t last = SIZE_MAX;
};

// Glyphs are drawn on whole-pixel baselines, so their images are not resampled.
inline float pixel_baseline(float y) { return std::round(y); }

// A vertical extent on the screen; empty (top > bottom) when nothing is drawn.
struct InkSpan {
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    bool empty() const { return top > bottom; }
};

// The extent of a row's glyph images when the galley's origin is at origin_y: each glyph's
// face reaches its ink ascent above and its ink descent below the glyph's pixel baseline,
// with one more pixel each way for hinting.
InkSpan row_ink(const Galley& galley, size_t row, float origin_y);

}  // namespace quorvel
