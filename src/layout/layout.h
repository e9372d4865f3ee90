#pragma once
// A document laid out into rows on pages at one zoom.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/document.h"

namespace quorvel {

struct Galley;
using GalleyRef = std::shared_ptr<const Galley>;

inline constexpr float kPointScale = 1.3333334f;  // pixels per point at zoom 1

struct CellRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LineBox {
    uint64_t paragraph = 0;
    uint64_t row = 0;
    uint64_t page = 0;
    float x = 0;
    float y = 0;
    uint64_t char_start = 0;
    uint64_t char_count = 0;
    float top = 0;
    float bottom = 0;
    float clip_left = 0;
    float clip_right = 0;
    std::optional<CellRect> cell_rect;
};

struct CellBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint64_t page = 0;
    bool top_border = true;
    bool borders_on = true;
    bool bottom_border = true;  // false when the next row continues the cell's vertical merge
};

struct PictureBox {
    uint64_t page = 0;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    uint64_t paragraph = 0;
    uint32_t object = 0;
    bool floating = false;
};

struct ListMarker {
    GalleyRef galley;  // none when the paragraph has no marker
    float x = 0;
};

struct DocLayout {
    std::vector<LineBox> lines;
    std::vector<uint64_t> para_first_line;
    std::vector<GalleyRef> galleys;
    std::vector<ListMarker> markers;
    std::vector<CellBox> cells;
    std::vector<PictureBox> pictures;
    uint64_t revision = 0;
    float page_width = 0;
    float page_height = 0;
    uint64_t page_count = 1;
    float zoom = 1.0f;
};

struct GalleyKey {
    uint64_t para_id = 0;
    uint32_t zoom_bits = 0;
    uint32_t wrap_bits = 0;
    friend bool operator==(const GalleyKey&, const GalleyKey&) = default;
};

struct GalleyKeyHash {
    size_t operator()(const GalleyKey& k) const noexcept {
        uint64_t h = k.para_id * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(k.zoom_bits) << 32 | k.wrap_bits) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

struct GalleyCacheEntry {
    GalleyRef galley;
    uint64_t stamp = 0;  // the layout that last used it
    uint32_t uses = 0;   // paragraphs of the latest layout that show it
};

// Marker texts are shaped from their text and style alone, so equal ones share one galley.
struct MarkerKey {
    std::string text;
    std::string font;
    bool bold = false;
    bool italic = false;
    uint16_t size = 0;
    uint32_t color = 0;  // 0xRRGGBB, or 1 << 24 for the default
    uint32_t scale_bits = 0;
    friend bool operator==(const MarkerKey&, const MarkerKey&) = default;
};

struct MarkerKeyHash {
    size_t operator()(const MarkerKey& k) const noexcept {
        size_t h = std::hash<std::string>{}(k.text) ^ (std::hash<std::string>{}(k.font) << 1);
        for (uint64_t v : {uint64_t{k.bold} | uint64_t{k.italic} << 1 | uint64_t{k.size} << 2, uint64_t{k.color},
                           uint64_t{k.scale_bits}})
            h = h * 0x100000001B3ull ^ (v + 0x9E3779B97F4A7C15ull);
        return h;
    }
};

// Where pagination stood when a paragraph was placed, so a relayout can resume there.
struct ParagraphMemo {
    const Paragraph* para = nullptr;
    const Galley* galley = nullptr;
    uint64_t para_id = 0;
    float wrap = 0;
    float y = 0;        // pagination's y before the paragraph (for the first of a table: the table)
    uint64_t page = 0;  // and its page
    uint64_t cells = 0;     // cells and pictures placed before it
    uint64_t pictures = 0;
    bool unit_start = false;  // a body paragraph or the first paragraph of a table
};

// What the latest layout was made from; one entry per paragraph plus one for the end.
struct LayoutMemo {
    bool valid = false;
    uint64_t revision = 0;
    uint32_t zoom_bits = 0;
    bool keep_drawn = true;  // whether its galleys keep their glyphs
    PageSetup page_setup;
    std::map<uint32_t, TableInfo> tables;
    std::vector<ObjectRef> objects;
    std::vector<ParagraphMemo> paras;
    size_t line_count = 0;
    std::vector<std::string> marker_texts;  // per paragraph; empty where it has no marker
};

// After each layout it holds exactly the galleys that layout used. Entries are kept in place
// between layouts (counted by the paragraphs that show them) so a relayout allocates and sweeps
// only for what changed.
struct GalleyCache {
    std::unordered_map<GalleyKey, GalleyCacheEntry, GalleyKeyHash> entries;
    std::unordered_map<MarkerKey, GalleyCacheEntry, MarkerKeyHash> markers;
    uint64_t stamp = 0;
    LayoutMemo memo;
};

// The text area and page in pixels at one zoom.
struct PageFrame {
    float scale = kPointScale;
    float left_x = 0;
    float top_y = 0;
    float text_width = 0;
    float text_height = 0;
    float page_width = 0;
    float page_height = 0;
    uint32_t text_width_twips = 0;
};

PageFrame page_frame(const PageSetup& setup, float zoom);

// The marker texts of every paragraph ("" for none): bullets by level, numbers by level kind.
std::vector<std::string> list_marker_texts(const DocContent& content);
std::string bijective_letters(uint32_t n);
std::string roman_numeral(uint32_t n);

// Width of a paragraph's column in twips (cell width before insets, or the text width).
uint64_t cell_width_twips(const DocContent& content, const Paragraph& p, const PageFrame& frame);

DocLayout layout_document(const DocContent& content, float zoom, GalleyCache& cache);
// Brings `layout` up to date for `content`. When `layout` is the latest result made with this
// cache, the paragraphs before the first change keep their lines and pagination stops as soon as
// a paragraph starts where it started before; the result equals layout_document's.
void relayout_document(const DocContent& content, float zoom, GalleyCache& cache, DocLayout& layout);

}  // namespace quorvel
