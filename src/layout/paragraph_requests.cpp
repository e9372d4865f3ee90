/*
 * Turns page setup and paragraphs into what the shaper needs, then has the missing galleys shaped.
 * Geometry comes first: page_frame fixes the pixel scale and the text width, and para_shape
 * derives a paragraph's indent and wrap width from them. shape_request joins that wrap width with
 * styled UTF-8 text, and shape_missing builds such requests for the cache entries it is handed and
 * stores the galleys in them. List markers take a path of their own through shape_marker, which
 * keeps their galleys in the cache by text and look.
 */
#include "layout/paragraph_requests.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "core/utf8.h"
#include "fonts/lookup_font.h"

namespace quorvel::layout_detail {

// Subtracts in 64 bits so that margins wider than the page give a negative number and not a huge
// unsigned one. 12240 less 1440 twice gives 9360; 2000 less the same margins gives -880, which
// becomes 0 and is then raised to kMinTextTwips.
uint32_t clamp_extent(uint32_t total, uint32_t a, uint32_t b) {
    const int64_t v = static_cast<int64_t>(total) - static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return std::max<uint32_t>(v > 0 ? static_cast<uint32_t>(v) : 0u, kMinTextTwips);
}

// Returns a reference to the table's own grid or to the fallback itself, so the fallback must
// outlive the use of the result.
const std::vector<uint32_t>& grid_of(const DocContent& content, uint32_t table_id, const std::vector<uint32_t>& fallback) {
    auto it = content.tables.find(table_id);
    return it == content.tables.end() ? fallback : it->second.grid;
}

// A table without an entry in the document counts as bordered.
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
    // Sizes count half points: 24 means 12 points times the scale. The result never falls below
    // one pixel.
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
    // Single spacing leaves line_height unset; a larger factor sets it to a multiple of the font's
    // own row height.
    if (line_spacing_factor && *line_spacing_factor > 1.001f)
        s.line_height = row_height(s.family, s.size_px) * *line_spacing_factor;
    return s;
}

// The inline picture's size in pixels, shrunk to the wrap width.
std::pair<float, float> inline_size(const EmbeddedObject& o, float scale, float limit) {
    float w = std::max(static_cast<float>(o.cx) / 12700.0f, 1.0f) * scale;
    float h = std::max(static_cast<float>(o.cy) / 12700.0f, 1.0f) * scale;
    if (limit > 1.0f && limit < w) {
        // The height is scaled before w is overwritten, because the ratio needs the old width: 200
        // by 100 with a limit of 50 becomes 50 by 25.
        h = h * limit / w;
        w = limit;
    }
    return {w, h};
}

ShapeRequest shape_request(const DocContent& content, const Paragraph& p, float scale, float wrap, StyleMemo& styles) {
    ShapeRequest req;
    req.wrap_width = wrap;
    req.align = p.format.alignment == Alignment::Center  ? TextAlign::Center
                : p.format.alignment == Alignment::Right ? TextAlign::Right
                                                         : TextAlign::Left;
    // Justified text keeps the left alignment chosen above and is marked by this separate flag.
    req.justify = p.format.alignment == Alignment::Justify;
    // Spacing counts in 240ths of a line: 360 gives 1.5, and values below 240 are raised to a
    // factor of 1.
    const float factor = static_cast<float>(std::max<uint16_t>(static_cast<uint16_t>(p.format.line_spacing), 240)) / 240.0f;

    const EmbeddedObject* object = p.inline_object ? content.object(*p.inline_object) : nullptr;
    if (object) {
        // An inline picture is requested as an empty section as tall as the picture, and any
        // characters of the paragraph are left out. The style bypasses the memo because its line
        // height belongs to this picture, while the memo looks styles up by format and factor
        // alone.
        TextStyle s = style_for(content, p.mark_format, scale, true, std::nullopt);
        auto [w, h] = inline_size(*object, scale, wrap);
        (void)w;
        s.line_height = std::max(h, 1.0f);
        req.sections.push_back(TextSection{0, 0, s});
        return req;
    }
    if (p.chars.empty()) {
        // An empty paragraph still sends one zero-length section, so that its line has the font
        // and height of the paragraph mark.
        req.sections.push_back(TextSection{0, 0, styles.get(content, p.mark_format, scale, factor)});
        return req;
    }
    req.text.reserve(p.chars.size() + p.chars.size() / 4);
    size_t run_start = 0;
    // Joins neighbours of equal format into one section. i runs one past the last character so
    // that the last run is closed too, and the bounds test comes first so that formats is not read
    // there. With formats A A B, i = 2 closes the first two characters and i = 3 closes the third.
    // Sections hold byte offsets: if the second character takes two bytes in UTF-8, the first
    // section ends at byte 3.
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
    const CharFormat& f = p.chars.empty() ? p.mark_format : p.formats.front();
    // 1u << 24 lies above every 24-bit colour, so a marker without a colour of its own gets a
    // different key from one set to black.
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
    // Renewed on a hit as well as for a new entry, so the stamp names the latest layout that used
    // this marker.
    it->second.stamp = cache.stamp;
    return it->second.galley;
}

uint64_t column_width_twips(const DocContent& content, const Paragraph& p, const PageFrame& frame,
                            const std::vector<uint32_t>& default_grid) {
    if (!p.table_cell) return frame.text_width_twips;
    const std::vector<uint32_t>& grid = grid_of(content, p.table_cell->table_id, default_grid);
    const size_t column = p.table_cell->column;
    if (column >= grid.size()) return kMinCellTwips;
    const size_t span = std::max<size_t>(p.table_cell->grid_span, 1);
    // A span that reaches past the grid is cut to the columns left: with a grid of 2000, 3000 and
    // 4000, column 1 and span 5 give k = 2 and a width of 7000.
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
    // A list paragraph is indented one step more than its level: level 0 gives 36 points in a list
    // and none outside one.
    const unsigned levels = p.format.list_kind != ListKind::None ? p.format.list_level + 1u : p.format.list_level;
    ParaShape s;
    s.indent = static_cast<float>(levels) * kIndentPt * scale;
    // The floor keeps the wrap width positive in narrow cells: 144 twips are 7.2 points, and two
    // insets of 5.4 leave -3.6, so the text wraps at 12 points.
    s.wrap = std::max(width - s.indent, kMinWrapPt * scale);
    return s;
}

// A document with fewer paragraphs keeps every galley's glyphs: most paragraphs of a long one
// are never on screen at once.
bool keeps_drawn(size_t paragraphs) { return paragraphs < kKeepDrawnParagraphs; }

namespace {

bool same_request(const ShapeRequest& a, const ShapeRequest& b) {
    if (a.text != b.text || a.wrap_width != b.wrap_width || a.align != b.align || a.justify != b.justify ||
        a.keep_drawn != b.keep_drawn || a.sections.size() != b.sections.size())
        return false;
    for (size_t i = 0; i < a.sections.size(); ++i)
        if (a.sections[i].byte_start != b.sections[i].byte_start || a.sections[i].byte_end != b.sections[i].byte_end ||
            !(a.sections[i].style == b.sections[i].style))
            return false;
    return true;
}

// Paragraphs without text (empty lines, a picture alone) mostly make the same few requests, and
// equal requests make equal galleys: each is shaped once, and the paragraphs that make it again
// take a copy of that galley (each cache entry keeps a galley of its own) that shares its request.
class TextlessGalleys {
public:
    GalleyRef get(ShapeRequest&& request) {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (same_request(it->first, request)) return std::make_shared<const Galley>(*it->second);
        if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
        // Shaping must come before the next line, which moves the request away.
        GalleyRef galley = shape(request);
        kept_.emplace_back(std::move(request), galley);
        return galley;
    }

private:
    static constexpr size_t kMaxKept = 16;
    std::vector<std::pair<ShapeRequest, GalleyRef>> kept_;  // most recent last
};

}  // namespace

// Shapes the missing galleys together, on worker threads when there are many (each making its
// requests), so a full layout and a relayout of many paragraphs store the same galleys.
void shape_missing(const DocContent& content, const PageFrame& frame, const std::vector<ParaShape>& shapes,
                   bool keep_drawn, MissingGalleys& missing) {
    if (missing.entries.empty()) return;
    // Runs on several threads at once. It reads the shared document and writes only to the
    // StyleMemo it is given, so each worker needs its own.
    auto request_of = [&](size_t i, StyleMemo& styles) {
        ShapeRequest request = shape_request(content, content.para(i), frame.scale, shapes[i].wrap, styles);
        request.keep_drawn = keep_drawn;
        return request;
    };
    std::vector<size_t> with_text;
    with_text.reserve(missing.entries.size());
    {
        StyleMemo styles;
        TextlessGalleys textless;
        for (size_t k = 0; k < missing.entries.size(); ++k) {
            const size_t i = missing.paragraphs[k];
            // Textless paragraphs are handled here on the calling thread, so their list of kept
            // galleys needs no lock. k indexes missing, whose entries and paragraphs run in
            // parallel.
            if (content.para(i).chars.empty()) missing.entries[k]->galley = textless.get(request_of(i, styles));
            else with_text.push_back(k);
        }
    }
    const size_t count = with_text.size();
    if (count == 0) return;
    const unsigned workers = shaping_workers(count, missing.chars);
    std::vector<StyleMemo> styles(workers);
    std::vector<GalleyRef> shaped = shape_made(count, workers, [&](size_t k, unsigned worker) {
        return request_of(missing.paragraphs[with_text[k]], styles[worker]);
    });
    for (size_t k = 0; k < count; ++k) missing.entries[with_text[k]]->galley = std::move(shaped[k]);
}

}  // namespace quorvel::layout_detail

namespace quorvel {

using namespace layout_detail;

// The scale is pixels per point. Text extents are clamped in twips before conversion, so the text
// area can be wider than the page less its margins when those leave under kMinTextTwips.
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
    // A table without a grid counts as one column of the full text width. The temporary vector
    // lives until the call returns, and the result is a plain number.
    return column_width_twips(content, p, frame, std::vector<uint32_t>{frame.text_width_twips});
}

}  // namespace quorvel
