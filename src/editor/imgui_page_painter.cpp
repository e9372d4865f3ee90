/*
 * Translates page drawing calls into calls on the GUI painter: corner coordinates become ImVec2
 * pairs, and clip rectangles become an ImVec4 holding left, top, right and bottom in that order.
 */
#include "editor/imgui_page_painter.h"

namespace quorvel {

namespace {
ImVec4 to_vec4(const Rect& r) { return ImVec4(r.x0, r.y0, r.x1, r.y1); }
}  // namespace

Rect ImGuiPagePainter::clip() const {
    const ImVec4 c = painter_.clip();
    return Rect{c.x, c.y, c.z, c.w};
}

void ImGuiPagePainter::text(const GalleyRef& galley, float x, float y, Color32 fallback, const Rect& clip,
                            TextLayer layer, RowRange rows) {
    // An empty reference draws nothing; the check must precede the dereference below.
    if (!galley) return;
    // A long document's galleys keep no drawn glyphs until they are painted.
    const GalleyRef shown = drawable(galley);
    // The fallback colour goes only to the glyph pass.
    if (layer == TextLayer::Backgrounds) painter_.text_backgrounds(*shown, ImVec2(x, y), to_vec4(clip), rows);
    else painter_.text_glyphs(*shown, ImVec2(x, y), fallback, to_vec4(clip), rows);
}

void ImGuiPagePainter::line(float x0, float y0, float x1, float y1, const Stroke& stroke) {
    painter_.line(ImVec2(x0, y0), ImVec2(x1, y1), stroke.width, stroke.color);
}

void ImGuiPagePainter::rect(const Rect& r, float radius, std::optional<Color32> fill, std::optional<Stroke> stroke) {
    // A missing stroke is passed as width 0 with a default colour, while a missing fill stays an
    // empty optional.
    painter_.rect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), radius, fill, stroke ? stroke->width : 0.0f,
                  stroke ? stroke->color : Color32{});
}

void ImGuiPagePainter::image(TextureId texture, const Rect& r, const Rect& clip) {
    painter_.image(texture, ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), to_vec4(clip));
}

}  // namespace quorvel
