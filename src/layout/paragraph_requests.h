#pragma once
// What a layout asks of the shaper: the page's geometry in pixels, each paragraph's column,
// indent and wrap width, its request of styled text, the list markers' galleys, and the shaping
// of the galleys a layout is missing.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/shaping.h"
#include "layout/layout.h"

namespace quorvel::layout_detail {

inline constexpr float kIndentPt = 36.0f;
inline constexpr float kMinWrapPt = 12.0f;
inline constexpr float kCellInsetPt = 5.4f;
inline constexpr uint32_t kMinCellTwips = 144;
inline constexpr float kMarkerGapPt = 18.0f;
inline constexpr uint32_t kMinTextTwips = 1440;
inline constexpr size_t kKeepDrawnParagraphs = 500;

inline float twips_px(double twips, float scale) { return static_cast<float>(twips / 20.0) * scale; }

uint32_t clamp_extent(uint32_t total, uint32_t a, uint32_t b);
const std::vector<uint32_t>& grid_of(const DocContent& content, uint32_t table_id, const std::vector<uint32_t>& fallback);
bool table_borders(const DocContent& content, uint32_t table_id);
TextStyle style_for(const DocContent& content, const CharFormat& f, float scale, bool with_decorations,
                    std::optional<float> line_spacing_factor);

struct ParaShape {
    float indent = 0;
    float wrap = 0;
};

// The inline picture's size in pixels, shrunk to the wrap width.
std::pair<float, float> inline_size(const EmbeddedObject& o, float scale, float limit);

// Styles of the formats one layout has met: a document uses few distinct formats, and each
// style asks the font lookup and the row height.
class StyleMemo {
public:
    const TextStyle& get(const DocContent& content, const CharFormat& f, float scale, float factor) {
        const uint32_t factor_bits = std::bit_cast<uint32_t>(factor);
        for (const Entry& e : entries_)
            if (e.factor_bits == factor_bits && e.format == f) return e.style;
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

ShapeRequest shape_request(const DocContent& content, const Paragraph& p, float scale, float wrap, StyleMemo& styles);
GalleyRef shape_marker(const DocContent& content, const Paragraph& p, const std::string& text, float scale,
                       GalleyCache& cache);

uint64_t column_width_twips(const DocContent& content, const Paragraph& p, const PageFrame& frame,
                            const std::vector<uint32_t>& default_grid);
ParaShape para_shape(const DocContent& content, const Paragraph& p, const PageFrame& frame,
                     const std::vector<uint32_t>& default_grid);

// A document with fewer paragraphs keeps every galley's glyphs: most paragraphs of a long one
// are never on screen at once.
bool keeps_drawn(size_t paragraphs);

inline bool stored_drawn(const Galley& g) { return g.source == nullptr; }

// Cache entries made by a layout that still need their galleys, with their paragraphs.
struct MissingGalleys {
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
                   bool keep_drawn, MissingGalleys& missing);

}  // namespace quorvel::layout_detail
