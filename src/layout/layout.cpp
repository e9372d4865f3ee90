#include "layout/layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/utf8.h"
#include "fonts/lookup_font.h"
#include "gui/shaping.h"

namespace quorvel {

namespace {

constexpr float kIndentPt = 36.0f;
constexpr float kMinWrapPt = 12.0f;
constexpr float kCellInsetPt = 5.4f;
constexpr uint32_t kMinCellTwips = 144;
constexpr float kMarkerGapPt = 18.0f;
constexpr uint32_t kMinTextTwips = 1440;

float twips_px(double twips, float scale) { return static_cast<float>(twips / 20.0) * scale; }

uint32_t clamp_extent(uint32_t total, uint32_t a, uint32_t b) {
    const int64_t v = static_cast<int64_t>(total) - static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return std::max<uint32_t>(v > 0 ? static_cast<uint32_t>(v) : 0u, kMinTextTwips);
}

const std::vector<uint32_t>& grid_of(const DocContent& content, uint32_t table_id, const std::vector<uint32_t>& fallback) {
    auto it = content.tables.find(table_id);
    return it == content.tables.end() ? fallback : it->second.grid;
}

bool table_borders(const DocContent& content, uint32_t table_id) {
    auto it = content.tables.find(table_id);
    return it == content.tables.end() ? true : it->second.borders;
}

TextStyle style_for(const DocContent& content, const CharFormat& f, float scale, bool with_decorations,
                    std::optional<float> line_spacing_factor) {
    TextStyle s;
    const auto [family, synthetic] = lookup_font(content.fonts.name_of(f.font), f.bold, f.italic);
    s.family = family;
    s.synthetic_italic = synthetic;
    s.size_px = std::max(static_cast<float>(f.size) * 0.5f * scale, 1.0f);
    s.color = f.color ? rgba(f.color->r, f.color->g, f.color->b) : rgba(0, 0, 0);
    if (with_decorations) {
        if (f.highlight) {
            s.background = rgba(f.highlight->r, f.highlight->g, f.highlight->b);
        } else if (f.comment) {
            s.background = rgba(0xFF, 0xEE, 0xB8);
        }
        s.underline = f.underline;
        s.strike = f.strike;
    }
    if (line_spacing_factor && *line_spacing_factor > 1.001f)
        s.line_height = row_height(s.family, s.size_px) * *line_spacing_factor;
    return s;
}

struct ParaShape {
    float indent = 0;
    float wrap = 0;
};

// The inline picture's size in pixels, shrunk to the wrap width.
std::pair<float, float> inline_size(const EmbeddedObject& o, float scale, float limit) {
    float w = std::max(static_cast<float>(o.cx) / 12700.0f, 1.0f) * scale;
    float h = std::max(static_cast<float>(o.cy) / 12700.0f, 1.0f) * scale;
    if (limit > 1.0f && limit < w) {
        h = h * limit / w;
        w = limit;
    }
    return {w, h};
}

GalleyRef shape_paragraph(const DocContent& content, const Paragraph& p, float scale, float wrap) {
    ShapeRequest req;
    req.wrap_width = wrap;
    req.align = p.format.alignment == Alignment::Center  ? TextAlign::Center
                : p.format.alignment == Alignment::Right ? TextAlign::Right
                                                         : TextAlign::Left;
    req.justify = p.format.alignment == Alignment::Justify;
    const float factor = static_cast<float>(std::max<uint16_t>(static_cast<uint16_t>(p.format.line_spacing), 240)) / 240.0f;

    const EmbeddedObject* object = p.inline_object ? content.object(*p.inline_object) : nullptr;
    if (object) {
        TextStyle s = style_for(content, p.mark_format, scale, true, std::nullopt);
        auto [w, h] = inline_size(*object, scale, wrap);
        (void)w;
        s.line_height = std::max(h, 1.0f);
        req.sections.push_back(TextSection{0, 0, s});
        return shape(req);
    }
    if (p.chars.empty()) {
        req.sections.push_back(TextSection{0, 0, style_for(content, p.mark_format, scale, true, factor)});
        return shape(req);
    }
    size_t run_start = 0;
    for (size_t i = 1; i <= p.chars.size(); ++i) {
        if (i < p.chars.size() && p.formats[i] == p.formats[run_start]) continue;
        const size_t byte_start = req.text.size();
        for (size_t k = run_start; k < i; ++k) append_utf8(req.text, p.chars[k]);
        req.sections.push_back(
            TextSection{byte_start, req.text.size(), style_for(content, p.formats[run_start], scale, true, factor)});
        run_start = i;
    }
    return shape(req);
}

GalleyRef shape_marker(const DocContent& content, const Paragraph& p, const std::string& text, float scale,
                       GalleyCache& cache) {
    const CharFormat& f = p.chars.empty() ? p.mark_format : p.formats.front();
    const uint32_t color = f.color ? uint32_t{f.color->r} << 16 | uint32_t{f.color->g} << 8 | f.color->b : 1u << 24;
    MarkerKey key{text, content.fonts.name_of(f.font), f.bold, f.italic, f.size, color, std::bit_cast<uint32_t>(scale)};
    auto [it, inserted] = cache.markers.try_emplace(std::move(key));
    if (inserted) {
        ShapeRequest req;
        req.text = text;
        req.wrap_width = std::numeric_limits<float>::infinity();
        req.sections.push_back(TextSection{0, text.size(), style_for(content, f, scale, false, std::nullopt)});
        it->second.galley = shape(req);
    }
    it->second.stamp = cache.stamp;
    return it->second.galley;
}

template <class Map>
void drop_unused(Map& map, uint64_t stamp) {
    std::erase_if(map, [stamp](const auto& e) { return e.second.stamp != stamp; });
}

class Paginator {
public:
    Paginator(const DocContent& content, const PageFrame& frame, DocLayout& out, const std::vector<ParaShape>& shapes,
              const std::vector<uint32_t>& default_grid)
        : content_(content), frame_(frame), out_(out), shapes_(shapes), default_grid_(default_grid) {}

    void run() {
        const size_t n = content_.paragraphs.size();
        out_.para_first_line.assign(n + 1, 0);
        size_t p = 0;
        while (p < n) {
            const Paragraph& para = content_.para(p);
            if (!para.table_cell) {
                place_body_paragraph(p);
                ++p;
                continue;
            }
            size_t e = p + 1;
            while (e < n && content_.para(e).table_cell && content_.para(e).table_cell->table_id == para.table_cell->table_id)
                ++e;
            place_table(p, e);
            p = e;
        }
        out_.para_first_line[n] = out_.lines.size();
        out_.page_count = page_ + 1;
    }

private:
    float anchor_x(const Paragraph& p, float text_x, float wrap) const {
        if (p.format.alignment == Alignment::Right) return text_x + wrap;
        if (p.format.alignment == Alignment::Center) return text_x + wrap / 2;
        return text_x;
    }

    void new_page() {
        ++page_;
        y_ = 0;
    }

    void place_body_paragraph(size_t p) {
        const Paragraph& para = content_.para(p);
        const float scale = frame_.scale;
        out_.para_first_line[p] = out_.lines.size();
        if (p > 0 && para.format.page_break_before && y_ > 0) {
            new_page();
        } else if (y_ > 0) {
            y_ += twips_px(para.format.space_before, scale);
        }
        const float text_x = frame_.left_x + shapes_[p].indent;
        if (out_.markers[p].galley) out_.markers[p].x = text_x - kMarkerGapPt * scale;
        const float ax = anchor_x(para, text_x, shapes_[p].wrap);
        const Galley& g = *out_.galleys[p];
        float origin = y_;
        uint64_t char_start = 0;
        const size_t first_line = out_.lines.size();
        for (size_t r = 0; r < g.rows.size(); ++r) {
            const GalleyRow& row = g.rows[r];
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
        if (out_.lines.size() > first_line)
            place_pictures(p, out_.lines[first_line].page, out_.lines[first_line].top, text_x, shapes_[p].wrap);
        y_ += twips_px(para.format.space_after, scale);
    }

    void place_table(size_t t, size_t e) {
        const float scale = frame_.scale;
        const Paragraph& first = content_.para(t);
        const uint32_t table_id = first.table_cell->table_id;
        if (t > 0 && first.format.page_break_before && y_ > 0) new_page();
        const std::vector<uint32_t>& grid = grid_of(content_, table_id, default_grid_);
        const bool borders = table_borders(content_, table_id);
        const float inset = kCellInsetPt * scale;

        size_t r0 = t;
        size_t row_cells = out_.cells.size();  // the cells of the row placed last
        while (r0 < e) {
            size_t r1 = r0 + 1;
            while (r1 < e && content_.para(r1).table_cell->row == content_.para(r0).table_cell->row) ++r1;
            // Offsets of the paragraphs inside their cells, and the row height.
            std::vector<float> offsets(r1 - r0, 0.0f);
            float row_height = 0;
            float prev_bottom = 0;
            for (size_t p = r0; p < r1; ++p) {
                const Paragraph& para = content_.para(p);
                float offset = 0;
                if (p > r0 && same_cell(content_.para(p - 1).table_cell, para.table_cell))
                    offset = prev_bottom + twips_px(para.format.space_before, scale);
                offsets[p - r0] = offset;
                const Galley& g = *out_.galleys[p];
                const float last_bottom = g.rows.empty() ? 0.0f : g.rows.back().bottom;
                prev_bottom = offset + last_bottom + twips_px(para.format.space_after, scale);
                row_height = std::max(row_height, prev_bottom);
            }
            if (y_ > 0 && y_ + row_height > frame_.text_height) {
                new_page();
                // A merge that runs on over the page break still closes the cells at the page's foot.
                for (size_t k = row_cells; k < out_.cells.size(); ++k) out_.cells[k].bottom_border = true;
            }
            row_cells = out_.cells.size();
            for (size_t p = r0; p < r1; ++p) {
                const Paragraph& para = content_.para(p);
                const TableCell& cell = *para.table_cell;
                const size_t cols = std::min<size_t>(cell.column, grid.size());
                uint64_t before = 0;
                for (size_t k = 0; k < cols; ++k) before += grid[k];
                const float x0 = frame_.left_x + twips_px(static_cast<double>(before), scale);
                const float x1 = x0 + twips_px(static_cast<double>(cell_width_twips(content_, para, frame_)), scale);
                const float y0 = frame_.top_y + y_;
                const float y1 = y0 + row_height;
                if (p == r0 || !same_cell(content_.para(p - 1).table_cell, para.table_cell)) {
                    out_.cells.push_back(CellBox{x0, y0, x1, y1, page_, cell.vertical_merge != VerticalMerge::Continue, borders,
                                                 !merge_continues_below(r1, e, cell.column)});
                }
                out_.para_first_line[p] = out_.lines.size();
                const float text_x = x0 + inset + shapes_[p].indent;
                if (out_.markers[p].galley) out_.markers[p].x = text_x - kMarkerGapPt * scale;
                const float ax = anchor_x(para, text_x, shapes_[p].wrap);
                const Galley& g = *out_.galleys[p];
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

    // Whether the table row starting at paragraph r (before e) has a cell in this column that
    // continues a vertical merge, so the cell above has no bottom edge of its own.
    bool merge_continues_below(size_t r, size_t e, uint16_t column) const {
        for (size_t p = r; p < e && content_.para(p).table_cell->row == content_.para(r).table_cell->row; ++p) {
            const TableCell& below = *content_.para(p).table_cell;
            if (below.column == column) return below.vertical_merge == VerticalMerge::Continue;
        }
        return false;
    }

    void place_pictures(size_t p, uint64_t page, float top, float text_x, float wrap) {
        const Paragraph& para = content_.para(p);
        const float scale = frame_.scale;
        if (para.inline_object) {
            if (const EmbeddedObject* o = content_.object(*para.inline_object)) {
                auto [w, h] = inline_size(*o, scale, wrap);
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
                vs = top, ve = h;
            } else {
                vs = frame_.top_y, ve = frame_.text_height;
            }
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

    const DocContent& content_;
    const PageFrame& frame_;
    DocLayout& out_;
    const std::vector<ParaShape>& shapes_;
    const std::vector<uint32_t>& default_grid_;
    float y_ = 0;
    uint64_t page_ = 0;
};

}  // namespace

PageFrame page_frame(const PageSetup& setup, float zoom) {
    PageFrame f;
    f.scale = zoom * kPointScale;
    f.text_width_twips = clamp_extent(setup.width, setup.left, setup.right);
    const uint32_t text_height_twips = clamp_extent(setup.height, setup.top, setup.bottom);
    f.left_x = twips_px(setup.left, f.scale);
    f.top_y = twips_px(setup.top, f.scale);
    f.text_width = twips_px(f.text_width_twips, f.scale);
    f.text_height = twips_px(text_height_twips, f.scale);
    f.page_width = twips_px(setup.width, f.scale);
    f.page_height = twips_px(setup.height, f.scale);
    return f;
}

uint64_t cell_width_twips(const DocContent& content, const Paragraph& p, const PageFrame& frame) {
    if (!p.table_cell) return frame.text_width_twips;
    const std::vector<uint32_t> fallback{frame.text_width_twips};
    const std::vector<uint32_t>& grid = grid_of(content, p.table_cell->table_id, fallback);
    const size_t column = p.table_cell->column;
    if (column >= grid.size()) return kMinCellTwips;
    const size_t span = std::max<size_t>(p.table_cell->grid_span, 1);
    const size_t k = std::min(span, grid.size() - column);
    uint64_t sum = 0;
    for (size_t i = column; i < column + k; ++i) sum += grid[i];
    return std::max<uint64_t>(sum, kMinCellTwips);
}

DocLayout layout_document(const DocContent& content, float zoom, GalleyCache& cache) {
    DocLayout out;
    const PageFrame frame = page_frame(content.page_setup, zoom);
    const float scale = frame.scale;
    const std::vector<uint32_t> default_grid{frame.text_width_twips};
    const std::vector<std::string> marker_texts = list_marker_texts(content);

    const size_t n = content.paragraphs.size();
    std::vector<ParaShape> shapes(n);
    const uint64_t stamp = ++cache.stamp;
    size_t used = 0;
    size_t total_rows = 0;
    out.galleys.reserve(n);
    out.markers.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Paragraph& p = content.para(i);
        float width = frame.text_width;
        if (p.table_cell) width = twips_px(static_cast<double>(cell_width_twips(content, p, frame)), scale) - 2 * kCellInsetPt * scale;
        const unsigned levels = p.format.list_kind != ListKind::None ? p.format.list_level + 1u : p.format.list_level;
        shapes[i].indent = static_cast<float>(levels) * kIndentPt * scale;
        shapes[i].wrap = std::max(width - shapes[i].indent, kMinWrapPt * scale);

        const GalleyKey key{p.para_id, std::bit_cast<uint32_t>(zoom), std::bit_cast<uint32_t>(shapes[i].wrap)};
        auto [it, inserted] = cache.entries.try_emplace(key);
        if (inserted) it->second.galley = shape_paragraph(content, p, scale, shapes[i].wrap);
        if (it->second.stamp != stamp) ++used;
        it->second.stamp = stamp;
        out.galleys.push_back(it->second.galley);
        total_rows += it->second.galley->rows.size();
        if (!marker_texts[i].empty()) out.markers[i].galley = shape_marker(content, p, marker_texts[i], scale, cache);
    }
    // Only the entries this layout used stay.
    if (cache.entries.size() != used) drop_unused(cache.entries, stamp);
    drop_unused(cache.markers, stamp);

    out.lines.reserve(total_rows);
    Paginator(content, frame, out, shapes, default_grid).run();
    out.revision = content.revision;
    out.page_width = frame.page_width;
    out.page_height = frame.page_height;
    out.zoom = zoom;
    return out;
}

}  // namespace quorvel
