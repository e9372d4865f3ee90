#pragma once
// What painting a page needs of the toolkit's painter; recorded in tests, ImDrawList in the app.
#include <optional>
#include <string>

#include "gui/row_ink.h"
#include "gui/shaping.h"
#include "gui/texture.h"

namespace quorvel {

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rect intersect(const Rect& o) const {
        return Rect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Rect grow(float d) const { return Rect{x0 - d, y0 - d, x1 + d, y1 + d}; }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool overlaps(const Rect& o) const { return !(x1 < o.x0 || x0 > o.x1 || y1 < o.y0 || y0 > o.y1); }
};

enum class TextLayer : uint8_t { Backgrounds, Glyphs };

struct Stroke {
    float width = 1;
    Color32 color;
};

class PagePainter {
public:
    virtual ~PagePainter() = default;
    virtual Rect clip() const = 0;
    // Paints one layer of the rows of a laid-out text with its origin at (x, y), cut to clip
    // (already intersected). Backgrounds come first so that a selection can lie between them and
    // the glyphs.
    virtual void text(const GalleyRef& galley, float x, float y, Color32 fallback, const Rect& clip, TextLayer layer,
                      RowRange rows) = 0;
    virtual void line(float x0, float y0, float x1, float y1, const Stroke& stroke) = 0;
    virtual void rect(const Rect& r, float radius, std::optional<Color32> fill, std::optional<Stroke> stroke) = 0;
    // Paints a texture over r (coordinates 0 to 1, white tint), cut to clip.
    virtual void image(TextureId texture, const Rect& r, const Rect& clip) = 0;
};

// Plain text in the proportional UI font, for labels drawn on the page.
GalleyRef layout_plain_text(const std::string& text, float size_px, Color32 color, float wrap_width);

}  // namespace quorvel
