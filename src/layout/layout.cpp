/*
 * Turns a DocContent into a DocLayout: placed lines, cells and pictures in pixels, page by page.
 * relayout_document computes each paragraph's indent and wrap width, then either lays everything
 * out or, when the cache's LayoutMemo still describes the layout passed in, redoes just the
 * changed stretch. Both paths take galleys from the GalleyCache, shape the missing ones together,
 * refresh the list markers and let a Paginator place whole units into a Placed, which is moved or
 * spliced into the result. The memo, the cache and the DocLayout have to stay in step, so the memo
 * is marked invalid before the first change to them and valid again as the last step.
 */
#include "layout/layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/utf8.h"
#include "fonts/lookup_font.h"
#include "gui/shaping.h"

namespace quorvel {

namespace {

// These Pt values are in points and get multiplied by the frame's scale where they are used; the
// Twips values are compared before any conversion, at 20 twips to the point.
constexpr float kIndentPt = 36.0f;
constexpr float kMinWrapPt = 12.0f;
constexpr float kCellInsetPt = 5.4f;
constexpr uint32_t kMinCellTwips = 144;
constexpr float kMarkerGapPt = 18.0f;
constexpr uint32_t kMinTextTwips = 1440;
// The limit is exclusive: a document of 499 paragraphs keeps its glyphs drawn, one of 500 does
// not.
constexpr size_t kKeepDrawnParagraphs = 500;

// Twentieths of a point to pixels: 1440 twips are 72 points, which are then multiplied by scale.
float twips_px(double twips, float scale) { return static_cast<float>(twips / 20.0) * scale; }

// What is left of a page side after its two margins, never below kMinTextTwips. The subtraction is
// signed 64-bit so that oversized margins cannot wrap around: 12240 - 1440 - 1440 gives 9360,
// while 2000 - 1500 - 1500 is negative, counts as 0 and comes out as 1440.
uint32_t clamp_extent(uint32_t total, uint32_t a, uint32_t b) {
    const int64_t v = static_cast<int64_t>(total) - static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return std::max<uint32_t>(v > 0 ? static_cast<uint32_t>(v) : 0u, kMinTextTwips);
}

// Returns a reference into the content or to the fallback itself, so the fallback has to outlive
// the use of the result.
const std::vector<uint32_t>& grid_of(const DocContent& content, uint32_t table_id, const std::vector<uint32_t>& fallback) {
    auto it = content.tables.find(table_id);
    return it == content.tables.end() ? fallback : it->second.grid;
}

// A table id without an entry counts as bordered.
bool table_borders(const DocContent& content, uint32_t table_id) {
    auto it = content.tables.find(table_id);
    return it == content.tables.end() ? true : it->second.borders;
}

// Builds the text style for one character format. Markers pass with_decorations as false, so they
// take no highlight, underline or strike from the text they stand beside.
TextStyle style_for(const DocContent& content, const CharFormat& f, float scale, bool with_decorations,
                    std::optional<float> line_spacing_factor) {
    TextStyle s;
    const auto [family, synthetic] = lookup_font(content.fonts.name_of(f.font), f.bold, f.italic);
    s.family = family;
    s.synthetic_italic = synthetic;
    // The format's size counts half points: 24 gives 12 points times scale. The floor of one pixel
    // keeps tiny zooms from asking for a font of no size.
    s.size_px = std::max(static_cast<float>(f.size) * 0.5f * scale, 1.0f);
    s.color = f.color ? rgba(f.color->r, f.color->g, f.color->b) : rgba(0, 0, 0);
    if (with_decorations) {
        // A highlight wins over the comment tint when a run has both.
        if (f.highlight) {
            s.background = rgba(f.highlight->r, f.highlight->g, f.highlight->b);
        } else if (f.comment) {
            s.background = rgba(0xFF, 0xEE, 0xB8);
        }
        s.underline = f.underline;
        s.strike = f.strike;
    }
    // The line height is left unset at single spacing, and the small margin over 1 keeps rounding
    // in the factor from setting it by accident.
    if (line_spacing_factor && *line_spacing_factor > 1.001f)
        s.line_height = row_height(s.family, s.size_px) * *line_spacing_factor;
    return s;
}

// Pixel measures of one paragraph, computed before shaping. The wrap width is part of the galley's
// cache key, so a change in it means another galley.
struct ParaShape {
    float indent = 0;
    float wrap = 0;
};

// The inline picture's size in pixels, shrunk to the wrap width.
std::pair<float, float> inline_size(const EmbeddedObject& o, float scale, float limit) {
    // Each side is at least one point before scaling. The height is reduced before the width is
    // overwritten, as it needs the old ratio: 200 by 100 with a limit of 50 becomes 50 by 25. A
    // limit of one pixel or less is ignored.
    float w = std::max(static_cast<float>(o.cx) / 12700.0f, 1.0f) * scale;
    float h = std::max(static_cast<float>(o.cy) / 12700.0f, 1.0f) * scale;
    if (limit > 1.0f && limit < w) {
        h = h * limit / w;
        w = limit;
    }
    return {w, h};
}

// Styles of the formats one layout has met: a document uses few distinct formats, and each
// style asks the font lookup and the row height.
class StyleMemo {
public:
    // Looks the format up linearly and builds its style on a miss. The scale is not compared, so
    // one memo must serve a single scale. The reference lasts until the next call, which may clear
    // or reallocate the entries; shape_request copies it into a section at once.
    const TextStyle& get(const DocContent& content, const CharFormat& f, float scale, float factor) {
        const uint32_t factor_bits = std::bit_cast<uint32_t>(factor);
        for (const Entry& e : entries_)
            if (e.factor_bits == factor_bits && e.format == f) return e.style;
        // Starting over at 32 entries bounds both the memory and the length of the search above.
        if (entries_.size() >= kMaxEntries) entries_.clear();
        entries_.push_back(Entry{f, factor_bits, style_for(content, f, scale, true, factor)});
        return entries_.back().style;
    }

private:
    static constexpr size_t kMaxEntries = 32;
    struct Entry {
        CharFormat format;
        uint32_t factor_bits = 0;
        TextStyle style;
    };
    std::vector<Entry> entries_;
};

// Makes the shaping input for one paragraph, with section offsets counted in UTF-8 bytes of the
// request's text rather than in characters. keep_drawn is left for shape_missing to fill in.
ShapeRequest shape_request(const DocContent& content, const Paragraph& p, float scale, float wrap, StyleMemo& styles) {
    ShapeRequest req;
    req.wrap_width = wrap;
    req.align = p.format.alignment == Alignment::Center  ? TextAlign::Center
                : p.format.alignment == Alignment::Right ? TextAlign::Right
                                                         : TextAlign::Left;
    req.justify = p.format.alignment == Alignment::Justify;
    // Line spacing is in 240ths of a single line and never tightens: 360 gives 1.5, while 200 is
    // raised to 240 and gives 1.0.
    const float factor = static_cast<float>(std::max<uint16_t>(static_cast<uint16_t>(p.format.line_spacing), 240)) / 240.0f;

    // A paragraph with an inline picture is shaped as one empty section as tall as the picture,
    // which is how pagination reserves room for it; its characters are not shaped. place_pictures
    // calls inline_size with the same wrap width, so the box matches the reserved height. An index
    // that finds no object falls through to the text.
    const EmbeddedObject* object = p.inline_object ? content.object(*p.inline_object) : nullptr;
    if (object) {
        TextStyle s = style_for(content, p.mark_format, scale, true, std::nullopt);
        auto [w, h] = inline_size(*object, scale, wrap);
        (void)w;
        s.line_height = std::max(h, 1.0f);
        req.sections.push_back(TextSection{0, 0, s});
        return req;
    }
    // An empty paragraph still gets a section, styled by its paragraph mark, so that its font and
    // line spacing decide how tall it is.
    if (p.chars.empty()) {
        req.sections.push_back(TextSection{0, 0, style_for(content, p.mark_format, scale, true, factor)});
        return req;
    }
    req.text.reserve(p.chars.size() + p.chars.size() / 4);
    size_t run_start = 0;
    // The loop runs one step past the last character so that the final run is flushed too. Formats
    // A A B give a section for characters 0 to 2 at i = 2 and one for 2 to 3 at i = 3.
    for (size_t i = 1; i <= p.chars.size(); ++i) {
        if (i < p.chars.size() && p.formats[i] == p.formats[run_start]) continue;
        const size_t byte_start = req.text.size();
        for (size_t k = run_start; k < i; ++k) append_utf8(req.text, p.chars[k]);
        req.sections.push_back(TextSection{byte_start, req.text.size(), styles.get(content, p.formats[run_start], scale, factor)});
        run_start = i;
    }
    return req;
}

GalleyRef shape_marker(const DocContent& content, const Paragraph& p, const std::string& text, float scale,
                       GalleyCache& cache) {
    // The marker looks like the paragraph's first character, or like its mark when there is no
    // text.
    const CharFormat& f = p.chars.empty() ? p.mark_format : p.formats.front();
    // Bit 24 lies outside the 24 bits of a real colour, so a format without a colour and one that
    // is explicitly black (0) get separate keys.
    const uint32_t color = f.color ? uint32_t{f.color->r} << 16 | uint32_t{f.color->g} << 8 | f.color->b : 1u << 24;
    MarkerKey key{text, content.fonts.name_of(f.font), f.bold, f.italic, f.size, color, std::bit_cast<uint32_t>(scale)};
    auto [it, inserted] = cache.markers.try_emplace(std::move(key));
    if (inserted) {
        ShapeRequest req;
        req.text = text;
        // An infinite width keeps the marker from being wrapped.
        req.wrap_width = std::numeric_limits<float>::infinity();
        req.sections.push_back(TextSection{0, text.size(), style_for(content, f, scale, false, std::nullopt)});
        it->second.galley = shape(req);
    }
    // Stamped on a hit as well as on a miss: update_markers ends by dropping the markers that do
    // not carry the current stamp.
    it->second.stamp = cache.stamp;
    return it->second.galley;
}

// Erases the entries not stamped in this round, so whoever uses an entry must stamp it before this
// runs.
template <class Map>
void drop_unused(Map& map, uint64_t stamp) {
    std::erase_if(map, [stamp](const auto& e) { return e.second.stamp != stamp; });
}

// Floats are keyed and compared by their exact bits: no tolerance applies, and 0.0 and -0.0 count
// as different.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Replaces v[a, b) with src.
template <class T>
void splice(std::vector<T>& v, size_t a, size_t b, std::vector<T>& src) {
    // Needs a <= b <= v.size(). The overlapping part is moved over in place and just the
    // difference is inserted or erased: replacing [2, 5) with five items overwrites three and
    // inserts two at 5, while replacing it with one item overwrites index 2 and erases [3, 5). The
    // items of src are left moved from.
    const size_t old_len = b - a;
    const size_t k = std::min(old_len, src.size());
    std::move(src.begin(), src.begin() + static_cast<ptrdiff_t>(k), v.begin() + static_cast<ptrdiff_t>(a));
    if (src.size() > old_len)
        v.insert(v.begin() + static_cast<ptrdiff_t>(b), std::make_move_iterator(src.begin() + static_cast<ptrdiff_t>(k)),
                 std::make_move_iterator(src.end()));
    else
        v.erase(v.begin() + static_cast<ptrdiff_t>(a + k), v.begin() + static_cast<ptrdiff_t>(b));
}

// Adds a signed difference to an unsigned index, so that records after an edit can move down as
// well as up.
uint64_t shifted(uint64_t v, int64_t by) { return static_cast<uint64_t>(static_cast<int64_t>(v) + by); }

// Full width of the paragraph's column, before cell insets and indent. A column outside the grid
// gets the minimum, a span of 0 counts as 1, and a span past the last column is cut: with grid
// 2000, 3000, 4000, column 1 and span 5 the result is 7000.
uint64_t column_width_twips(const DocContent& content, const Paragraph& p, const PageFrame& frame,
                            const std::vector<uint32_t>& default_grid) {
    if (!p.table_cell) return frame.text_width_twips;
    const std::vector<uint32_t>& grid = grid_of(content, p.table_cell->table_id, default_grid);
    const size_t column = p.table_cell->column;
    if (column >= grid.size()) return kMinCellTwips;
    const size_t span = std::max<size_t>(p.table_cell->grid_span, 1);
    const size_t k = std::min(span, grid.size() - column);
    uint64_t sum = 0;
    for (size_t i = column; i < column + k; ++i) sum += grid[i];
    return std::max<uint64_t>(sum, kMinCellTwips);
}

ParaShape para_shape(const DocContent& content, const Paragraph& p, const PageFrame& frame,
                     const std::vector<uint32_t>& default_grid) {
    const float scale = frame.scale;
    float width = frame.text_width;
    if (p.table_cell)
        width = twips_px(static_cast<double>(column_width_twips(content, p, frame, default_grid)), scale) -
                2 * kCellInsetPt * scale;
    // A list item is indented one level more than its list level, which leaves room for the
    // marker: level 0 in a list gives 36 points, level 0 outside one gives none.
    const unsigned levels = p.format.list_kind != ListKind::None ? p.format.list_level + 1u : p.format.list_level;
    ParaShape s;
    s.indent = static_cast<float>(levels) * kIndentPt * scale;
    // The floor keeps the width positive in narrow cells: 144 twips are 7.2 points, less than the
    // 10.8 points of the two insets, so such a cell wraps at 12 points.
    s.wrap = std::max(width - s.indent, kMinWrapPt * scale);
    return s;
}

// Lines, cells and pictures of the paragraphs one pagination pass placed, with where each began.
struct Placed {
    // The three box lists hold just what this pass placed, while first_line and the counts in
    // memos are indices into the whole document, offset by the Resume. That lets relayout_document
    // splice them in without renumbering.
    std::vector<LineBox> lines;
    std::vector<CellBox> cells;
    std::vector<PictureBox> pictures;
    std::vector<uint64_t> first_line;    // per paragraph from the pass's first
    std::vector<ParagraphMemo> memos;    // likewise
    bool reached_end = false;            // then both end with an entry for the document's end
};

// The state just before a unit is placed, taken from its ParagraphMemo. The default value is the
// start of the document.
struct Resume {
    size_t paragraph = 0;
    float y = 0;
    uint64_t page = 0;
    uint64_t lines = 0;  // lines, cells and pictures placed before it
    uint64_t cells = 0;
    uint64_t pictures = 0;
};

// Flows the shaped paragraphs down the pages in one pass. y_ is measured from the top of the text
// area, not of the page. It keeps references to its arguments, which must outlive it, and writes
// the x of the markers in place.
class Paginator {
public:
    Paginator(const DocContent& content, const PageFrame& frame, const std::vector<GalleyRef>& galleys,
              std::vector<ListMarker>& markers, const std::vector<ParaShape>& shapes,
              const std::vector<uint32_t>& default_grid, const Resume& from, Placed& out)
        : content_(content), frame_(frame), galleys_(galleys), markers_(markers), shapes_(shapes),
          default_grid_(default_grid), from_(from), out_(out), y_(from.y), page_(from.page) {}

    // Places units (body paragraphs and whole tables) from the resume point until stop(index, y)
    // says a unit may keep its earlier placement; returns that index (or the paragraph count).
    template <class Stop>
    size_t run(Stop&& stop) {
        // stop is asked at unit starts alone, and once more at the document's end, since a table
        // cannot be resumed in its middle. When it says yes, nothing of that unit has been placed
        // and page() is the page the unit would start from. Otherwise an end entry closes
        // first_line and memos.
        const size_t n = content_.paragraphs.size();
        size_t p = from_.paragraph;
        while (p < n) {
            if (stop(p, y_)) return p;
            const Paragraph& para = content_.para(p);
            if (!para.table_cell) {
                remember(p, true);
                place_body_paragraph(p);
                ++p;
                continue;
            }
            // A table is a run of neighbouring paragraphs with the same table_id; two tables that
            // touch but differ in id are separate units.
            size_t e = p + 1;
            while (e < n && content_.para(e).table_cell && content_.para(e).table_cell->table_id == para.table_cell->table_id)
                ++e;
            place_table(p, e);
            p = e;
        }
        if (stop(n, y_)) return n;
        remember(n, true);
        out_.first_line.push_back(line_index());
        out_.reached_end = true;
        return n;
    }

    uint64_t page() const { return page_; }

private:
    uint64_t line_index() const { return from_.lines + out_.lines.size(); }

    // Records the state in which a paragraph's unit starts. It has to run before any page break or
    // spacing is applied, because a pass resumed from the memo applies them again. The end entry
    // has no paragraph, and its counts are the document's totals.
    void remember(size_t p, bool unit_start) {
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

    // The x that the galley's rows are placed from: the left edge, middle or right edge of the
    // wrap width, depending on the alignment.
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
        out_.first_line.push_back(line_index());
        // Space before is dropped at the top of a page, including the page that a break has just
        // opened. A break asked for at the top of a page adds none, so it leaves no blank page.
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
            // A row that crosses the foot moves to the next page, unless it already starts at the
            // top; without that second test a row taller than the page would be moved for no gain.
            // With a text height of 700, an origin of 680 and a row from 10 to 30, the bottom
            // reaches 710, so the origin becomes -10 and the row sits at 0 to 20.
            if (origin + row.bottom > frame_.text_height && origin + row.top > 0) {
                ++page_;
                origin = -row.top;
            }
            LineBox line;
            line.paragraph = p;
            line.row = r;
            line.page = page_;
            line.x = ax;
            // This is the origin of the whole galley, not of the row: after a page change it lies
            // above the text area, and top and bottom give the row's own extent.
            line.y = frame_.top_y + origin;
            line.char_start = char_start;
            line.char_count = row.glyph_count;
            line.top = frame_.top_y + origin + row.top;
            line.bottom = frame_.top_y + origin + row.bottom;
            line.clip_left = frame_.left_x;
            line.clip_right = frame_.left_x + frame_.text_width;
            out_.lines.push_back(line);
            char_start += row.glyph_count;
            // Follows the last placed row, so the next paragraph starts below it on the page where
            // it ended.
            y_ = origin + row.bottom;
        }
        // Pictures go with the paragraph's first line, which may be on an earlier page than page_
        // by now.
        if (out_.lines.size() > first_line)
            place_pictures(p, out_.lines[first_line].page, out_.lines[first_line].top, text_x, shapes_[p].wrap);
        y_ += twips_px(para.format.space_after, scale);
    }

    void place_table(size_t t, size_t e) {
        const float scale = frame_.scale;
        const Paragraph& first = content_.para(t);
        const uint32_t table_id = first.table_cell->table_id;
        // Remembered before anything is placed, so each paragraph of the table carries the table's
        // starting state, and the first alone is marked as a place to resume.
        for (size_t p = t; p < e; ++p) remember(p, p == t);
        if (t > 0 && first.format.page_break_before && y_ > 0) new_page();
        const std::vector<uint32_t>& grid = grid_of(content_, table_id, default_grid_);
        const bool borders = table_borders(content_, table_id);
        const float inset = kCellInsetPt * scale;

        size_t r0 = t;
        // Equals the cell count here, so a page break before the table's first row closes no cells
        // of whatever came earlier.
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
                // The first paragraph of a cell starts at offset 0 and its space before is
                // ignored; later ones stack below it. If the first ends at 14 with 6 after it and
                // the second asks for 4 before, the second starts at 24.
                if (p > r0 && same_cell(content_.para(p - 1).table_cell, para.table_cell))
                    offset = prev_bottom + twips_px(para.format.space_before, scale);
                offsets[p - r0] = offset;
                const Galley& g = *galleys_[p];
                const float last_bottom = g.rows.empty() ? 0.0f : g.rows.back().bottom;
                prev_bottom = offset + last_bottom + twips_px(para.format.space_after, scale);
                // The tallest cell sets the height of the row, space after its last paragraph
                // included.
                row_height = std::max(row_height, prev_bottom);
            }
            // A table row is not split. It moves whole to a new page, and one taller than the page
            // simply runs past the foot; the test on y_ avoids an empty page in front of it.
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
                const float x1 =
                    x0 + twips_px(static_cast<double>(column_width_twips(content_, para, frame_, default_grid_)), scale);
                const float y0 = frame_.top_y + y_;
                const float y1 = y0 + row_height;
                // One box per cell, made at the cell's first paragraph. Its bottom edge depends on
                // the next row, which starts at r1.
                if (p == r0 || !same_cell(content_.para(p - 1).table_cell, para.table_cell)) {
                    out_.cells.push_back(CellBox{x0, y0, x1, y1, page_, cell.vertical_merge != VerticalMerge::Continue, borders,
                                                 !merge_continues_below(r1, e, cell.column)});
                }
                out_.first_line.push_back(line_index());
                const float text_x = x0 + inset + shapes_[p].indent;
                if (markers_[p].galley) markers_[p].x = text_x - kMarkerGapPt * scale;
                const float ax = anchor_x(para, text_x, shapes_[p].wrap);
                const Galley& g = *galleys_[p];
                // All paragraphs of the row share page_ and the row's top, so unlike in the body a
                // galley's lines stay on one page.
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
                    // Text is clipped to the inside of the cell, while cell_rect keeps the full
                    // box.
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
        // With r equal to e there is no row below, so the result is false and the last row keeps
        // its bottom edge. The match is on the starting column: a wider cell below that merely
        // covers this column does not count.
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
                // The row height was reserved in shape_request from this same size; here just the
                // horizontal slack is shared out by alignment.
                const float free = wrap - w;
                float min_x = text_x;
                if (para.format.alignment == Alignment::Right) min_x = text_x + free;
                else if (para.format.alignment == Alignment::Center) min_x = text_x + free / 2;
                out_.pictures.push_back(PictureBox{page, min_x, top, min_x + w, top + h, p, *para.inline_object, false});
            }
        }
        for (uint32_t index : para.anchored) {
            const EmbeddedObject* o = content_.object(index);
            // Objects aligned inline are not floated, and an index without an object is skipped.
            if (!o || o->v_align == kAlignInline) continue;
            // Floating pictures are limited by the page width rather than by the paragraph's wrap,
            // as they may reach into the margins.
            auto [w, h] = inline_size(*o, scale, frame_.page_width);
            // hs is the start and he the length of the span to align in: the page, the text area,
            // or the stretch from the paragraph's text to the right edge of the text area.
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
                // The span is as tall as the picture itself, so bottom and centre alignment both
                // come out at the paragraph's top: top + h - h.
                vs = top, ve = h;
            } else {
                vs = frame_.top_y, ve = frame_.text_height;
            }
            // An alignment that matches none of the cases keeps the start of the span.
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
    const std::vector<GalleyRef>& galleys_;
    std::vector<ListMarker>& markers_;
    const std::vector<ParaShape>& shapes_;
    const std::vector<uint32_t>& default_grid_;
    const Resume from_;
    Placed& out_;
    float y_ = 0;
    uint64_t page_ = 0;
};

// Marker galleys of every paragraph; x is left to the pagination (0 without a marker).
// A marker that still has its galley and the text it had (an unchanged paragraph whose number
// did not move) keeps its galley without a look-up; the cache still keeps it, as used.
void update_markers(const DocContent& content, float scale, GalleyCache& cache, std::vector<ListMarker>& markers) {
    std::vector<std::string> texts = list_marker_texts(content);
    // A reference to the texts of the previous layout, so the memo must not be overwritten until
    // the loop is done. markers must already have one entry per paragraph, lined up with these
    // texts.
    const std::vector<std::string>& before = cache.memo.marker_texts;
    std::vector<const Galley*> kept;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) {
            markers[i] = ListMarker{};
        } else if (markers[i].galley && i < before.size() && before[i] == texts[i]) {
            // Skips repeats that follow each other, as in a long bullet list; other repeats do no
            // harm to the binary search below.
            if (kept.empty() || kept.back() != markers[i].galley.get()) kept.push_back(markers[i].galley.get());
        } else {
            markers[i].galley = shape_marker(content, content.para(i), texts[i], scale, cache);
        }
    }
    // Kept galleys skipped shape_marker and so were not stamped. Without this pass drop_unused
    // would throw out their entries, and the next paragraph with such a marker would be shaped
    // anew.
    if (!kept.empty()) {
        std::sort(kept.begin(), kept.end());
        for (auto& [key, entry] : cache.markers)
            if (std::binary_search(kept.begin(), kept.end(), entry.galley.get())) entry.stamp = cache.stamp;
    }
    drop_unused(cache.markers, cache.stamp);
    cache.memo.marker_texts = std::move(texts);
}

// A document with fewer paragraphs keeps every galley's glyphs: most paragraphs of a long one
// are never on screen at once.
bool keeps_drawn(size_t paragraphs) { return paragraphs < kKeepDrawnParagraphs; }

// Tells which keep_drawn rule a stored galley was made under; layout_full compares it with the
// rule that applies now.
bool stored_drawn(const Galley& g) { return g.source == nullptr; }

// Cache entries made by a layout that still need their galleys, with their paragraphs.
struct MissingGalleys {
    // Runs parallel to paragraphs. The pointers lead into the cache, so no entry listed here may
    // be erased before shape_missing has filled it.
    std::vector<GalleyCacheEntry*> entries;
    std::vector<size_t> paragraphs;
    size_t chars = 0;

    void add(GalleyCacheEntry* entry, size_t paragraph, size_t size) {
        entries.push_back(entry);
        paragraphs.push_back(paragraph);
        chars += size;
    }
};

// Shapes the missing galleys together, on worker threads when there are many (each making its
// requests), so a full layout and a relayout of many paragraphs store the same galleys.
void shape_missing(const DocContent& content, const PageFrame& frame, const std::vector<ParaShape>& shapes,
                   bool keep_drawn, MissingGalleys& missing) {
    const size_t count = missing.entries.size();
    if (count == 0) return;
    // The number of workers depends on both the galley count and the total characters.
    const unsigned workers = shaping_workers(count, missing.chars);
    // One memo per worker, because get changes its entries and the workers would otherwise need a
    // lock.
    std::vector<StyleMemo> styles(workers);
    // This runs on the workers: it reads the shared content and shapes and writes to nothing
    // shared but its own worker's memo.
    std::vector<GalleyRef> shaped = shape_made(count, workers, [&](size_t k, unsigned worker) {
        const size_t i = missing.paragraphs[k];
        ShapeRequest request = shape_request(content, content.para(i), frame.scale, shapes[i].wrap, styles[worker]);
        request.keep_drawn = keep_drawn;
        return request;
    });
    // Results come back by index, so the cache is written here by the calling thread alone, after
    // the shaping is done.
    for (size_t k = 0; k < count; ++k) missing.entries[k]->galley = std::move(shaped[k]);
}

// Order counts, because paragraphs refer to objects by index.
bool same_objects(const std::vector<ObjectRef>& a, const std::vector<ObjectRef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The layout is the one the memo describes, made from the same page, tables and objects.
bool can_resume(const DocContent& content, uint32_t zoom_bits, const LayoutMemo& memo, const DocLayout& out) {
    // The memo lives in the cache and the layout with the caller, so they can drift apart;
    // revision and zoom tie them together. Crossing the 500 paragraph limit also forces a full
    // layout, since each galley then has to follow the other rule.
    if (!memo.valid || memo.revision != out.revision || memo.zoom_bits != bits(out.zoom) || memo.zoom_bits != zoom_bits ||
        memo.keep_drawn != keeps_drawn(content.paragraphs.size()))
        return false;
    // The memo has one entry more than there were paragraphs, for the end. Ten paragraphs mean 11
    // memos, 11 first lines, 10 galleys and 10 markers, and the end entry's counts must equal the
    // sizes of the cell and picture lists.
    const size_t n = memo.paras.size();
    if (n == 0 || out.galleys.size() + 1 != n || out.markers.size() + 1 != n || out.para_first_line.size() != n ||
        out.lines.size() != memo.line_count || out.cells.size() != memo.paras.back().cells ||
        out.pictures.size() != memo.paras.back().pictures)
        return false;
    // The wanted galleys must be the very objects the memo was made from, not merely as many.
    for (size_t i = 0; i + 1 < n; ++i)
        if (out.galleys[i].get() != memo.paras[i].galley) return false;
    // These inputs can move any paragraph and are not tracked per paragraph, so a difference in
    // one means a full layout.
    return memo.page_setup == content.page_setup && memo.tables == content.tables && same_objects(memo.objects, content.objects);
}

// Copies what can_resume compares later. A relayout that resumes does not call this, as can_resume
// has just found these sources equal.
void remember_sources(const DocContent& content, uint32_t zoom_bits, LayoutMemo& memo) {
    memo.page_setup = content.page_setup;
    memo.tables = content.tables;
    memo.objects = content.objects;
    memo.zoom_bits = zoom_bits;
    memo.keep_drawn = keeps_drawn(content.paragraphs.size());
}

// The last step of both paths. The line count is taken once the lines are final, and valid is set
// after everything else so that an exception on the way leaves the memo unusable.
void finish(const DocContent& content, float zoom, const PageFrame& frame, GalleyCache& cache, DocLayout& out) {
    out.revision = content.revision;
    out.page_width = frame.page_width;
    out.page_height = frame.page_height;
    out.zoom = zoom;
    cache.memo.revision = content.revision;
    cache.memo.line_count = out.lines.size();
    cache.memo.valid = true;
}

void layout_full(const DocContent& content, float zoom, const PageFrame& frame, const std::vector<ParaShape>& shapes,
                 const std::vector<uint32_t>& default_grid, GalleyCache& cache, DocLayout& out) {
    const size_t n = content.paragraphs.size();
    cache.memo.valid = false;  // until the layout below is whole
    // The new number marks the entries met in this layout; entries still holding an older one are
    // leftovers.
    const uint64_t stamp = ++cache.stamp;
    const uint32_t zoom_bits = bits(zoom);
    const bool keep_drawn = keeps_drawn(n);
    size_t used = 0;
    size_t total_rows = 0;
    std::vector<GalleyCacheEntry*> entries(n);
    MissingGalleys missing;
    for (size_t i = 0; i < n; ++i) {
        const Paragraph& p = content.para(i);
        // The key holds no text, so reuse relies on changed content coming with another para_id.
        const GalleyKey key{p.para_id, zoom_bits, bits(shapes[i].wrap)};
        auto it = cache.entries.try_emplace(key).first;
        // A galley kept from a layout of the other rule (the document crossed the length that
        // decides whether glyphs are kept) is shaped again, as an empty cache would shape it.
        if (it->second.stamp != stamp && (!it->second.galley || stored_drawn(*it->second.galley) != keep_drawn))
            missing.add(&it->second, i, p.size());
        // The first meeting in this layout restarts the count, so uses ends as the number of
        // paragraphs sharing the entry. Relayouts lower that count to decide when to erase. Two
        // paragraphs with equal keys give used 1 and uses 2.
        if (it->second.stamp != stamp) {
            ++used;
            it->second.stamp = stamp;
            it->second.uses = 0;
        }
        ++it->second.uses;
        entries[i] = &it->second;
    }
    // Must come before the loop below, which reads the rows of every entry's galley.
    shape_missing(content, frame, shapes, keep_drawn, missing);
    out.galleys.clear();
    out.galleys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.galleys.push_back(entries[i]->galley);
        total_rows += entries[i]->galley->rows.size();
    }
    // Only the entries this layout used stay.
    if (cache.entries.size() != used) drop_unused(cache.entries, stamp);
    // Blank markers have no galley, so update_markers looks each one up and none is kept from
    // another zoom.
    out.markers.assign(n, ListMarker{});
    update_markers(content, frame.scale, cache, out.markers);

    Placed placed;
    placed.lines.reserve(total_rows);
    placed.first_line.reserve(n + 1);
    placed.memos.reserve(n + 1);
    Paginator pg(content, frame, out.galleys, out.markers, shapes, default_grid, Resume{}, placed);
    // A stop that always declines places the whole document, end entry included.
    pg.run([](size_t, float) { return false; });
    out.lines = std::move(placed.lines);
    out.cells = std::move(placed.cells);
    out.pictures = std::move(placed.pictures);
    out.para_first_line = std::move(placed.first_line);
    // Pages are numbered from 0, so a document without paragraphs still has one page.
    out.page_count = pg.page() + 1;
    cache.memo.paras = std::move(placed.memos);
    remember_sources(content, zoom_bits, cache.memo);
    finish(content, zoom, frame, cache, out);
}

}  // namespace

PageFrame page_frame(const PageSetup& setup, float zoom) {
    PageFrame f;
    f.scale = zoom * kPointScale;
    // The text area is clamped in twips first, so its width in pixels and the width that
    // column_width_twips returns for body paragraphs come from the same number.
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
    // column_width_twips may hold a reference to this temporary grid, which lives until the call
    // has returned its sum.
    return column_width_twips(content, p, frame, std::vector<uint32_t>{frame.text_width_twips});
}


// Brings out up to date in place, redoing as little as it can. Apart from the content, it depends
// on cache and out being the pair that the last layout left behind; if can_resume finds otherwise,
// out is rebuilt from scratch.
void relayout_document(const DocContent& content, float zoom, GalleyCache& cache, DocLayout& out) {
    const PageFrame frame = page_frame(content.page_setup, zoom);
    // A table without an entry of its own is treated as a single column as wide as the text.
    const std::vector<uint32_t> default_grid{frame.text_width_twips};
    const size_t n = content.paragraphs.size();
    std::vector<ParaShape> shapes(n);
    // Done for all paragraphs, not just changed ones, because the wrap widths are part of the
    // comparison below.
    for (size_t i = 0; i < n; ++i) shapes[i] = para_shape(content, content.para(i), frame, default_grid);
    const uint32_t zoom_bits = bits(zoom);
    LayoutMemo& memo = cache.memo;
    if (!can_resume(content, zoom_bits, memo, out)) {
        layout_full(content, zoom, frame, shapes, default_grid, cache, out);
        return;
    }

    // The paragraphs that changed: [first, new_end) now, [first, old_end) before.
    const size_t old_n = memo.paras.size() - 1;
    // The address alone could belong to a new paragraph in reused memory, so para_id is compared
    // too. The old pointer is compared and not followed.
    auto same = [&](size_t now, size_t before) {
        const ParagraphMemo& m = memo.paras[before];
        const Paragraph& p = content.para(now);
        return m.para == &p && m.para_id == p.para_id && bits(m.wrap) == bits(shapes[now].wrap);
    };
    const size_t common = std::min(n, old_n);
    size_t first = 0;
    while (first < common && same(first, first)) ++first;
    // The suffix may not reach into the common prefix. With one paragraph inserted after the third
    // of ten, first is 3, suffix 7, new_end 4, old_end 3 and delta 1.
    size_t suffix = 0;
    while (suffix < common - first && same(n - 1 - suffix, old_n - 1 - suffix)) ++suffix;
    // A table is placed whole: start at the table that holds or precedes the change.
    if (first > 0 && content.para(first - 1).table_cell) {
        // The paragraphs before first are the same now and before, so the old memo can be read at
        // these indices. The preceding table matters because an added paragraph may join it and
        // change its last row.
        --first;
        while (first > 0 && !memo.paras[first].unit_start) --first;
    }
    const size_t new_end = n - suffix;
    const size_t old_end = old_n - suffix;
    const int64_t delta = static_cast<int64_t>(n) - static_cast<int64_t>(old_n);

    // When the changed paragraphs outnumber the document, visiting the old ones to let them go
    // costs more than sweeping the cache once.
    if ((new_end - first) + (old_end - first) > n) {
        // The full layout counts uses afresh and drops the stale entries itself, so nothing has to
        // be released here.
        layout_full(content, zoom, frame, shapes, default_grid, cache, out);
        return;
    }
    memo.valid = false;  // until the layout below is whole

    // Galleys: take those of the new paragraphs, then let go of the old ones'.
    ++cache.stamp;
    // Needs entry addresses that survive later insertions into the cache.
    std::vector<GalleyCacheEntry*> taken;
    taken.reserve(new_end - first);
    MissingGalleys missing;
    for (size_t i = first; i < new_end; ++i) {
        const Paragraph& p = content.para(i);
        const GalleyKey key{p.para_id, zoom_bits, bits(shapes[i].wrap)};
        GalleyCacheEntry& entry = cache.entries.try_emplace(key).first->second;
        // An entry with uses above 0 but no galley was added earlier in this loop under the same
        // key; it is shaped once and shared.
        if (!entry.galley && entry.uses == 0) missing.add(&entry, i, p.size());
        ++entry.uses;
        taken.push_back(&entry);
    }
    shape_missing(content, frame, shapes, memo.keep_drawn, missing);
    std::vector<GalleyRef> fresh;
    fresh.reserve(taken.size());
    for (GalleyCacheEntry* entry : taken) fresh.push_back(entry->galley);
    // Letting go comes after taking so that an entry needed on both sides never drops to 0: a
    // replaced paragraph with the same key goes from 1 use to 2 and back to 1, and keeps its
    // galley.
    for (size_t j = first; j < old_end; ++j) {
        const GalleyKey key{memo.paras[j].para_id, zoom_bits, bits(memo.paras[j].wrap)};
        auto it = cache.entries.find(key);
        if (it != cache.entries.end() && --it->second.uses == 0) cache.entries.erase(it);
    }
    splice(out.galleys, first, old_end, fresh);
    // Blank markers in the changed stretch line the rest up with their paragraphs again and make
    // update_markers look these up.
    std::vector<ListMarker> blank(new_end - first);
    splice(out.markers, first, old_end, blank);
    // The old texts are useful just while they match the old paragraphs one to one. Cleared, they
    // make update_markers look up every marker, which is slower but gives the same result.
    if (memo.marker_texts.size() == old_n) {
        std::vector<std::string> unknown(new_end - first);
        splice(memo.marker_texts, first, old_end, unknown);
    } else {
        memo.marker_texts.clear();
    }
    update_markers(content, frame.scale, cache, out.markers);

    // Paginate from the first change until a unit starts at the same height as it did before.
    const ParagraphMemo start = memo.paras[first];
    // Everything before first is unchanged, so the old counts there are still right. When
    // paragraphs were only appended, first can be the end entry, which holds the same state.
    const Resume from{first, start.y, start.page, out.para_first_line[first], start.cells, start.pictures};
    Placed placed;
    Paginator pg(content, frame, out.galleys, out.markers, shapes, default_grid, from, placed);
    size_t stop_old = old_n + 1;  // past the end entry: nothing kept
    pg.run([&](size_t i, float y) {
        // Inside the changed stretch there is no earlier placement to keep.
        if (i < new_end) return false;
        // The old index of the same paragraph: with delta 1, new paragraph 4 was 3. At the
        // document's end this lands on the old end entry.
        const size_t j = static_cast<size_t>(static_cast<int64_t>(i) - delta);
        const ParagraphMemo& m = memo.paras[j];
        // An equal height is enough, without an equal page: pages share one size, so whatever
        // follows falls the same way and just its page number moves. The unit_start test rejects a
        // paragraph that used to lie inside a table.
        if (!m.unit_start || bits(m.y) != bits(y)) return false;
        stop_old = j;
        return true;
    });
    const bool kept = stop_old <= old_n;
    // Copied, with the old line index below, before the splices overwrite the records they come
    // from. If nothing is kept, the end entry stands in and the shifts find no tail to act on.
    const ParagraphMemo kept_from = kept ? memo.paras[stop_old] : memo.paras.back();
    const uint64_t old_lines = kept ? out.para_first_line[stop_old] : out.lines.size();
    // The pass stopped before placing the kept unit, so its page lines up with the one remembered
    // for that unit: 6 now against 5 before shifts the tail by 1.
    const int64_t dpage = kept ? static_cast<int64_t>(pg.page()) - static_cast<int64_t>(kept_from.page) : 0;
    const uint64_t old_pages = out.page_count;

    const size_t line_end = from.lines + placed.lines.size();
    const int64_t dlines = static_cast<int64_t>(line_end) - static_cast<int64_t>(old_lines);
    splice(out.lines, from.lines, old_lines, placed.lines);
    // The tail keeps its coordinates, since its units start at the same heights; paragraph index
    // and page are all that can change.
    if (delta != 0 || dpage != 0)
        for (size_t k = line_end; k < out.lines.size(); ++k) {
            out.lines[k].paragraph = shifted(out.lines[k].paragraph, delta);
            out.lines[k].page = shifted(out.lines[k].page, dpage);
        }
    const size_t cell_end = from.cells + placed.cells.size();
    const int64_t dcells = static_cast<int64_t>(cell_end) - static_cast<int64_t>(kept_from.cells);
    splice(out.cells, from.cells, kept ? kept_from.cells : out.cells.size(), placed.cells);
    // Cell boxes carry no paragraph index, so a page shift is the one thing that affects them.
    if (dpage != 0)
        for (size_t k = cell_end; k < out.cells.size(); ++k) out.cells[k].page = shifted(out.cells[k].page, dpage);
    const size_t picture_end = from.pictures + placed.pictures.size();
    const int64_t dpictures = static_cast<int64_t>(picture_end) - static_cast<int64_t>(kept_from.pictures);
    splice(out.pictures, from.pictures, kept ? kept_from.pictures : out.pictures.size(), placed.pictures);
    if (delta != 0 || dpage != 0)
        for (size_t k = picture_end; k < out.pictures.size(); ++k) {
            out.pictures[k].page = shifted(out.pictures[k].page, dpage);
            out.pictures[k].paragraph = shifted(out.pictures[k].paragraph, delta);
        }

    // Per-paragraph records: the placed ones, then the kept ones shifted.
    const size_t kept_at = first + placed.first_line.size();
    // When nothing is kept, stop_old is one past the old end entry, so the old end entry is
    // replaced by the one the pass added.
    splice(out.para_first_line, first, stop_old, placed.first_line);
    if (dlines != 0)
        for (size_t k = kept_at; k < out.para_first_line.size(); ++k)
            out.para_first_line[k] = shifted(out.para_first_line[k], dlines);
    // The last read of the old memos is behind us here. kept_at also fits this list, because the
    // pass adds one memo and one first line per paragraph.
    splice(memo.paras, first, stop_old, placed.memos);
    if (dpage != 0 || dcells != 0 || dpictures != 0)
        for (size_t k = kept_at; k < memo.paras.size(); ++k) {
            ParagraphMemo& m = memo.paras[k];
            m.page = shifted(m.page, dpage);
            m.cells = shifted(m.cells, dcells);
            m.pictures = shifted(m.pictures, dpictures);
        }
    // The old last page moves with the tail; without a tail the pass itself ended on the last
    // page.
    out.page_count = kept ? shifted(old_pages, dpage) : pg.page() + 1;
    finish(content, zoom, frame, cache, out);
}

DocLayout layout_document(const DocContent& content, float zoom, GalleyCache& cache) {
    DocLayout out;
    // An empty layout has no first-line entries while a usable memo has at least its end entry, so
    // this takes the full path, though galleys already in the cache are reused.
    relayout_document(content, zoom, cache, out);
    return out;
}

}  // namespace quorvel
