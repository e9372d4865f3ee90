#pragma once
// Rich text shaped into rows of positioned glyphs: one glyph entry per code point, so that
// offsets in code points index glyphs directly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/font_registry.h"

namespace quorvel {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Color32, Color32) = default;
};
constexpr Color32 rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return Color32{r, g, b, a}; }
inline constexpr Color32 kTransparent{};

enum class TextAlign : uint8_t { Left, Center, Right };

struct TextStyle {
    FontFamily family = FontFamily::proportional();
    bool synthetic_italic = false;  // slant upright glyphs
    float size_px = 14.0f;
    Color32 color = rgba(0, 0, 0);
    Color32 background = kTransparent;  // transparent: none
    bool underline = false;  // strokes of max(size / 16, 1) px in the text colour
    bool strike = false;
    std::optional<float> line_height;  // none: the row height of the face
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A byte range of the request's UTF-8 text and its style.
struct TextSection {
    size_t byte_start = 0;
    size_t byte_end = 0;
    TextStyle style;
};

struct ShapeRequest {
    std::string text;  // UTF-8
    std::vector<TextSection> sections;
    float wrap_width = std::numeric_limits<float>::infinity();  // infinite: one row per line
    TextAlign align = TextAlign::Left;
    bool justify = false;  // stretch every row but the last to the wrap width
    // False: the galley keeps its rows and this request but no glyphs, and drawable() makes them
    // when they are painted or measured (a long document's paragraphs are mostly off screen).
    bool keep_drawn = true;
};

inline constexpr uint16_t kNoFace = 0xFFFF;

// One code point of the text.
struct Glyph {
    char32_t chr = 0;
    float x = 0;         // left edge, relative to the galley origin
    float advance = 0;   // a cluster's advance is split evenly over its code points
    float baseline = 0;  // y of the row's baseline
    float ascent = 0;    // of the face that supplies the glyph, at its size
    float height = 0;    // likewise: the face's row height
    uint32_t section = 0;       // index into Galley::styles
    uint16_t face = kNoFace;    // index into Galley::faces
    uint32_t first_drawn = 0;   // range in Galley::drawn painted for this code point
    uint32_t drawn_count = 0;
};

// A glyph image to paint: the atlas looks it up by face, glyph id and size.
struct DrawnGlyph {
    uint32_t glyph_id = 0;
    uint16_t face = 0;  // index into Galley::faces
    uint32_t section = 0;
    float x = 0;  // pen position on the baseline, relative to the galley origin
    float y = 0;
    float size_px = 0;
};

struct GalleyRow {
    float top = 0;
    float bottom = 0;
    float left = 0;      // x of the row's first glyph (the alignment's left edge)
    float width = 0;     // without trailing white space
    float baseline = 0;
    size_t glyph_start = 0;
    size_t glyph_count = 0;
    bool ends_with_newline = false;
};

struct Galley {
    std::vector<GalleyRow> rows;  // at least one; contiguous from glyph 0
    std::vector<Glyph> glyphs;
    std::vector<DrawnGlyph> drawn;
    std::vector<TextStyle> styles;
    std::vector<FontFaceRef> faces;
    std::shared_ptr<const ShapeRequest> source;  // set when `drawn` was not kept
    float wrap_width = std::numeric_limits<float>::infinity();
    float min_x = 0, max_x = 0;  // horizontal extent of the rows

    float height() const { return rows.empty() ? 0.0f : rows.back().bottom; }
    float width() const { return max_x - min_x; }
    // Empty for a galley without its glyphs (see drawable()).
    std::span<const Glyph> row_glyphs(size_t row) const {
        if (rows[row].glyph_start + rows[row].glyph_count > glyphs.size()) return {};
        return {glyphs.data() + rows[row].glyph_start, rows[row].glyph_count};
    }
};

using GalleyRef = std::shared_ptr<const Galley>;

// Shapes with the global font registry.
GalleyRef shape(const ShapeRequest& request);
// The same; a galley that keeps its request (keep_drawn false) takes this one instead of a copy.
GalleyRef shape(ShapeRequest&& request);
GalleyRef shape(const FontRegistry& registry, const ShapeRequest& request);
// Shapes many requests with the global registry, on a pool of worker threads when the work is
// large enough (or on `workers` threads when it is given); the results are in request order and
// equal shape()'s. An exception thrown on a worker leaves through the caller.
std::vector<GalleyRef> shape_many(std::span<const ShapeRequest> requests, unsigned workers = 0);
// How many threads shape_many takes for that many requests of that much text (1: the caller's).
unsigned shaping_workers(size_t requests, size_t text_bytes);
// From now on every batch takes this many threads whatever its size, so the parallel road runs
// on any machine; 0 gives the choice back to shaping_workers.
void force_shaping_workers(unsigned workers);
// Called before each request of a batch on the thread that shapes it (index, worker); tests make
// a worker fail with it. None by default.
using ShapingProbe = std::function<void(size_t index, unsigned worker)>;
void set_shaping_probe(ShapingProbe probe);
// Makes each request on the thread that shapes it: make(index, worker), with worker below
// `workers`, so each thread can keep helpers of its own. Results in index order, equal to
// shape(make(index)).
using RequestMaker = std::function<ShapeRequest(size_t index, unsigned worker)>;
std::vector<GalleyRef> shape_made(size_t count, unsigned workers, const RequestMaker& make);

// The galley with its glyphs and drawn glyphs: itself, or for one shaped without them the same
// request shaped again (the recently used are kept while their galley lives).
GalleyRef drawable(const GalleyRef& galley);
// Drops at once the glyphs made again for galleys that are gone (a closed tab's pages); the
// cache also does it by itself as it grows. The count is of galleys whose glyphs are kept.
void forget_unused_drawables();
size_t drawable_cache_size();

// Shaped words are cached across calls (and sizes); these drop them and count them.
void clear_shaping_cache();
size_t shaping_cache_size();

// Height of a row in this family at a size when no line height is set.
float row_height(FontFamily family, float size_px);
float row_height(const FontRegistry& registry, FontFamily family, float size_px);

// The face that supplies a code point in a family: the first with a glyph for it, else the first.
FontFaceRef face_for(const FontRegistry& registry, FontFamily family, char32_t cp);

}  // namespace quorvel
