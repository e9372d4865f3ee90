/*
 * Places already shaped paragraphs on pages: body paragraphs row by row, tables a whole table row
 * at a time, and pictures beside the first line of their paragraph. The cursor is page_ and y_,
 * where y_ counts pixels down from the top of the text area and frame_.top_y is added only when
 * boxes are made. Galleys, shapes and markers are looked up by paragraph index, while lines,
 * cells, pictures and memos are appended to out_, so paragraphs have to be placed in document
 * order. place_table records memos for its own paragraphs; place_body_paragraph records none, so
 * remember has to run before it moves the cursor.
 */
#include "layout/paginator.h"

#include <algorithm>
#include <cmath>

namespace quorvel::layout_detail {

// Must run before the paragraph is placed, since it saves the cursor as it stands. With p equal to
// the paragraph count it writes the end entry, which has a position and counts but a null para.
// The counts add from_ to what out_ holds, so they run from the start of the document even when
// out_ holds only the resumed part.
void Paginator::remember(size_t p, bool unit_start) {
    ParagraphMemo m;
    if (p < content_.paragraphs.size()) {
        const Paragraph& para = content_.para(p);
        m.para = &para;
        m.galley = galleys_[p].get();
        m.para_id = para.para_id;
        m.wrap = shapes_[p].wrap;
    }
    m.y = y_;
    m.page = page_;
    m.cells = from_.cells + out_.cells.size();
    m.pictures = from_.pictures + out_.pictures.size();
    m.unit_start = unit_start;
    out_.memos.push_back(m);
}

// Gives the x that the rows are aligned on, not always their left edge. With text_x 100 and wrap
// 400 it is 500 for right, 300 for centre and 100 otherwise.
float Paginator::anchor_x(const Paragraph& p, float text_x, float wrap) const {
    if (p.format.alignment == Alignment::Right) return text_x + wrap;
    if (p.format.alignment == Alignment::Center) return text_x + wrap / 2;
    return text_x;
}

void Paginator::new_page() {
    ++page_;
    y_ = 0;
}

void Paginator::place_body_paragraph(size_t p) {
    const Paragraph& para = content_.para(p);
    const float scale = frame_.scale;
    out_.first_line.push_back(line_index());
    // y_ > 0 means something already stands on this page. A page break at the top of a page
    // therefore adds no blank page, and space_before is dropped there as well as after a break.
    if (p > 0 && para.format.page_break_before && y_ > 0) {
        new_page();
    } else if (y_ > 0) {
        y_ += twips_px(para.format.space_before, scale);
    }
    const float text_x = frame_.left_x + shapes_[p].indent;
    if (markers_[p].galley) markers_[p].x = text_x - kMarkerGapPt * scale;
    const float ax = anchor_x(para, text_x, shapes_[p].wrap);
    const Galley& g = *galleys_[p];
    float origin = y_;
    uint64_t char_start = 0;
    const size_t first_line = out_.lines.size();
    for (size_t r = 0; r < g.rows.size(); ++r) {
        const GalleyRow& row = g.rows[r];
        // Row tops and bottoms are relative to the galley's origin, so moving a row to a new page
        // means shifting the origin. With a text height of 900 and origin 880, a row from 20 to 40
        // would end at 920; the origin becomes -20 and the row lands at 0 to 20. The second test
        // keeps a row taller than the page where it is once it starts at the top.
        if (origin + row.bottom > frame_.text_height && origin + row.top > 0) {
            ++page_;
            origin = -row.top;
        }
        LineBox line;
        line.paragraph = p;
        line.row = r;
        line.page = page_;
        line.x = ax;
        line.y = frame_.top_y + origin;
        line.char_start = char_start;
        line.char_count = row.glyph_count;
        line.top = frame_.top_y + origin + row.top;
        line.bottom = frame_.top_y + origin + row.bottom;
        line.clip_left = frame_.left_x;
        line.clip_right = frame_.left_x + frame_.text_width;
        out_.lines.push_back(line);
        char_start += row.glyph_count;
        y_ = origin + row.bottom;
    }
    // Pictures follow the page of the first row, even if later rows ran over to the next one. A
    // paragraph without rows places none.
    if (out_.lines.size() > first_line)
        place_pictures(p, out_.lines[first_line].page, out_.lines[first_line].top, text_x, shapes_[p].wrap);
    y_ += twips_px(para.format.space_after, scale);
}

void Paginator::place_table(size_t t, size_t e) {
    const float scale = frame_.scale;
    const Paragraph& first = content_.para(t);
    const uint32_t table_id = first.table_cell->table_id;
    // All memos of the table are taken before it moves the cursor, so each holds the table's start
    // and only the first is a place to resume from.
    for (size_t p = t; p < e; ++p) remember(p, p == t);
    if (t > 0 && first.format.page_break_before && y_ > 0) new_page();
    const std::vector<uint32_t>& grid = grid_of(content_, table_id, default_grid_);
    const bool borders = table_borders(content_, table_id);
    const float inset = kCellInsetPt * scale;

    size_t r0 = t;
    size_t row_cells = out_.cells.size();  // the cells of the row placed last
    std::vector<float> offsets;
    while (r0 < e) {
        size_t r1 = r0 + 1;
        while (r1 < e && content_.para(r1).table_cell->row == content_.para(r0).table_cell->row) ++r1;
        // Offsets of the paragraphs inside their cells, and the row height.
        offsets.assign(r1 - r0, 0.0f);
        float row_height = 0;
        float prev_bottom = 0;
        for (size_t p = r0; p < r1; ++p) {
            const Paragraph& para = content_.para(p);
            float offset = 0;
            // Paragraphs of one cell must be adjacent to be stacked; the first starts at 0 without
            // its space_before. With heights 20 and 30, space_after 5 and space_before 10, the
            // second starts at 35 and the cell needs 70.
            if (p > r0 && same_cell(content_.para(p - 1).table_cell, para.table_cell))
                offset = prev_bottom + twips_px(para.format.space_before, scale);
            offsets[p - r0] = offset;
            const Galley& g = *galleys_[p];
            const float last_bottom = g.rows.empty() ? 0.0f : g.rows.back().bottom;
            prev_bottom = offset + last_bottom + twips_px(para.format.space_after, scale);
            row_height = std::max(row_height, prev_bottom);
        }
        // A table row is never split: it moves whole to the next page unless it is already at the
        // top, where a row that is too tall overflows.
        if (y_ > 0 && y_ + row_height > frame_.text_height) {
            new_page();
            // A merge that runs on over the page break still closes the cells at the page's foot.
            for (size_t k = row_cells; k < out_.cells.size(); ++k) out_.cells[k].bottom_border = true;
        }
        row_cells = out_.cells.size();
        for (size_t p = r0; p < r1; ++p) {
            const Paragraph& para = content_.para(p);
            const TableCell& cell = *para.table_cell;
            // The clamp keeps a column number beyond the grid from reading past its end. For a
            // grid of 2000, 3000 and 1500, column 2 starts 5000 twips in.
            const size_t cols = std::min<size_t>(cell.column, grid.size());
            uint64_t before = 0;
            for (size_t k = 0; k < cols; ++k) before += grid[k];
            const float x0 = frame_.left_x + twips_px(static_cast<double>(before), scale);
            const float x1 =
                x0 + twips_px(static_cast<double>(column_width_twips(content_, para, frame_, default_grid_)), scale);
            const float y0 = frame_.top_y + y_;
            const float y1 = y0 + row_height;
            // One box per cell, made at the cell's first paragraph.
            if (p == r0 || !same_cell(content_.para(p - 1).table_cell, para.table_cell)) {
                out_.cells.push_back(CellBox{x0, y0, x1, y1, page_, cell.vertical_merge != VerticalMerge::Continue, borders,
                                             !merge_continues_below(r1, e, cell.column)});
            }
            out_.first_line.push_back(line_index());
            const float text_x = x0 + inset + shapes_[p].indent;
            if (markers_[p].galley) markers_[p].x = text_x - kMarkerGapPt * scale;
            const float ax = anchor_x(para, text_x, shapes_[p].wrap);
            const Galley& g = *galleys_[p];
            const float py = frame_.top_y + y_ + offsets[p - r0];
            uint64_t char_start = 0;
            const size_t first_line = out_.lines.size();
            for (size_t r = 0; r < g.rows.size(); ++r) {
                const GalleyRow& row = g.rows[r];
                LineBox line;
                line.paragraph = p;
                line.row = r;
                line.page = page_;
                line.x = ax;
                line.y = py;
                line.char_start = char_start;
                line.char_count = row.glyph_count;
                line.top = py + row.top;
                line.bottom = py + row.bottom;
                line.clip_left = x0 + inset;
                line.clip_right = x1 - inset;
                line.cell_rect = CellRect{x0, y0, x1, y1};
                out_.lines.push_back(line);
                char_start += row.glyph_count;
            }
            if (out_.lines.size() > first_line)
                place_pictures(p, page_, out_.lines[first_line].top, text_x, shapes_[p].wrap);
        }
        y_ += row_height;
        r0 = r1;
    }
}

// r is the first paragraph of the following row. When r equals e there is no such row, and the p <
// e test ends the loop before that paragraph is read.
bool Paginator::merge_continues_below(size_t r, size_t e, uint16_t column) const {
    for (size_t p = r; p < e && content_.para(p).table_cell->row == content_.para(r).table_cell->row; ++p) {
        const TableCell& below = *content_.para(p).table_cell;
        if (below.column == column) return below.vertical_merge == VerticalMerge::Continue;
    }
    return false;
}

void Paginator::place_pictures(size_t p, uint64_t page, float top, float text_x, float wrap) {
    const Paragraph& para = content_.para(p);
    const float scale = frame_.scale;
    if (para.inline_object) {
        if (const EmbeddedObject* o = content_.object(*para.inline_object)) {
            auto [w, h] = inline_size(*o, scale, wrap);
            // Space left beside the picture: with wrap 400 and width 100, right alignment shifts
            // it by 300 and centring by 150.
            const float free = wrap - w;
            float min_x = text_x;
            if (para.format.alignment == Alignment::Right) min_x = text_x + free;
            else if (para.format.alignment == Alignment::Center) min_x = text_x + free / 2;
            out_.pictures.push_back(PictureBox{page, min_x, top, min_x + w, top + h, p, *para.inline_object, false});
        }
    }
    for (uint32_t index : para.anchored) {
        const EmbeddedObject* o = content_.object(index);
        if (!o || o->v_align == kAlignInline) continue;
        auto [w, h] = inline_size(*o, scale, frame_.page_width);
        // Start and extent, not start and end. The last case runs from the paragraph's text to the
        // right edge of the text area, also inside a table cell.
        float hs, he;
        if (o->h_relative == 0) {
            hs = 0, he = frame_.page_width;
        } else if (o->h_relative == 1) {
            hs = frame_.left_x, he = frame_.text_width;
        } else {
            hs = text_x, he = frame_.text_width - (text_x - frame_.left_x);
        }
        float vs, ve;
        if (o->v_relative == 0) {
            vs = 0, ve = frame_.page_height;
        } else if (o->v_relative == 2) {
            // The extent is the picture's own height, so bottom and centre alignment both leave it
            // at the line's top.
            vs = top, ve = h;
        } else {
            vs = frame_.top_y, ve = frame_.text_height;
        }
        // Other alignments stay at the start. Dividing an offset by 12700 gives points, which
        // scale turns into pixels: 127000 is 10 points, about 13.3 pixels at zoom 1.
        float x = hs;
        if (o->h_align == 'r') x = hs + he - w;
        else if (o->h_align == 'c') x = hs + (he - w) / 2;
        else if (o->h_align == kAlignByOffset) x = hs + static_cast<float>(static_cast<double>(o->h_offset) / 12700.0) * scale;
        float y = vs;
        if (o->v_align == kAlignByOffset) y = vs + static_cast<float>(static_cast<double>(o->v_offset) / 12700.0) * scale;
        else if (o->v_align == 'b') y = vs + ve - h;
        else if (o->v_align == 'c') y = vs + (ve - h) / 2;
        out_.pictures.push_back(PictureBox{page, x, y, x + w, y + h, p, index, true});
    }
}

}  // namespace quorvel::layout_detail
