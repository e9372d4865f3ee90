/*
 * Shapes a string as one section of a single style in the proportional UI font, so callers can
 * measure it before painting.
 */
#include "editor/page_painter.h"

namespace quorvel {

GalleyRef layout_plain_text(const std::string& text, float size_px, Color32 color, float wrap_width) {
    ShapeRequest req;
    req.text = text;
    req.wrap_width = wrap_width;
    TextStyle style;
    style.family = FontFamily::proportional();
    style.size_px = size_px;
    style.color = color;
    req.sections.push_back(TextSection{0, text.size(), style});
    return shape(req);
}

}  // namespace quorvel
