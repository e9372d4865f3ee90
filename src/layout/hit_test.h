#pragma once
// Between document positions and points on the pages.
#include "layout/layout.h"

namespace quorvel {

struct PageGeometry {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // the page editor's rectangle on screen
    uint64_t page_count = 1;
    float page_left = 0;
    float page_height = 0;

    float page_top(uint64_t page) const { return min_y + 20.0f + static_cast<float>(page) * (page_height + 20.0f); }
};

inline constexpr float kPageGap = 20.0f;

struct CaretRect {
    uint64_t page = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Index of the line holding (p, o).
size_t line_of(const DocLayout& layout, uint64_t p, uint64_t o);
// Offset at the end of a line: before the break character of a wrapped row.
uint64_t line_end(const DocLayout& layout, size_t line);
std::pair<Position, Position> line_range_at(const DocLayout& layout, uint64_t p, uint64_t o);
Position hit_test_line(const DocLayout& layout, size_t line, float x);
float x_of_offset(const DocLayout& layout, size_t line, uint64_t o);
CaretRect caret_rect(const DocLayout& layout, uint64_t p, uint64_t o);
Position hit_test_point(const PageGeometry& geometry, const DocLayout& layout, float x, float y);
// The lines [first, last) whose page is this page.
std::pair<size_t, size_t> lines_of_page(const DocLayout& layout, uint64_t page);
// Page under a screen y, clamped to the pages; NaN counts as page 0.
uint64_t page_at(const PageGeometry& geometry, float y);

}  // namespace quorvel
